// Reading the chosen rows node by node, as the rebuild of a term walks
// them, for a caller that decodes values without making their terms.
#include "sarvik/extraction/extract.h"

namespace sarvik {

// The same steps as reconstruct_term's visit: a container's elements as the
// costs flattened them when they did, else as the store holds them; an
// e-class's chosen row with the columns the candidate classified.
std::optional<Extractor::NodeChildren> Extractor::node_children(EGraph& egraph, const NodeRef& node,
                                                                std::string& container_head,
                                                                std::vector<NodeRef>& elements) const {
  const Column& column = node.column;
  if (column.kind == Column::Kind::Primitive) return std::nullopt;
  NodeChildren out;
  if (column.kind == Column::Kind::Container) {
    const ContainerValues& containers = egraph.database().container_values();
    container_head = column.sort->value_head_name(containers, node.value);
    out.head_ = container_head;
    if (const FlatLeaves* leaves = known_flat_leaves(*column.sort, node.value)) {
      out.count_ = leaves->count;
      out.leaves_ = leaf_columns_.data() + leaves->offset;
      return out;
    }
    // The sorts of the elements are the container sort's own, which the
    // instance holds as long as the costs.
    elements.clear();
    for (const auto& [inner, inner_value] : column.sort->inner_values(containers, node.value)) {
      elements.push_back(NodeRef{inner_value, known_column(*inner)});
    }
    out.count_ = elements.size();
    out.elements_ = elements.data();
    return out;
  }
  if (column.table == kNoTable) return std::nullopt;
  const EntryStore::Chosen chosen = entries_.chosen(static_cast<std::uint32_t>(column.table), node.value);
  if (chosen.function == kNone) return std::nullopt;
  const Candidate& candidate = candidates_[chosen.function];
  out.head_ = candidate.head.name();
  out.count_ = candidate.children.size();
  out.columns_ = candidate.children.data();
  out.values_ = row_columns_.data() + chosen.offset;
  return out;
}

TermId Extractor::node_leaf(EGraph& egraph, const NodeRef& node, TermDag& leaves) const {
  return node.column.sort->reconstruct_termdag_leaf(egraph.database().base_values(), node.value, leaves);
}

}  // namespace sarvik
