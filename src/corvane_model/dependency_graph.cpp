// Construction of the dependency graph of a namespace.
#include "corvane_model/dependency_graph.h"

#include <limits>

#include <absl/container/flat_hash_map.h>

#include "corvane_ast/free_vars.h"
#include "corvane_model/namespace.h"
#include "support/internal_error.h"

namespace corvane::model {

std::string_view parameter_ref_kind_name(ParameterRef::Kind k) {
  switch (k) {
    case ParameterRef::Kind::DecisionVar: return "DecisionVar";
    case ParameterRef::Kind::Placeholder: return "Placeholder";
    case ParameterRef::Kind::NamedExpr: return "NamedExpr";
  }
  // Reached only when the value matches none of the enumerators above.
  throw InternalError("unknown parameter reference kind");
}

void write_debug(ast::DebugOut& o, const ParameterRef& r) {
  o.tuple(parameter_ref_kind_name(r.kind)).field(r.name).finish();
}

DependencyGraph::NodeIndex DependencyGraph::add_node(ParameterRef weight) {
  // Checked before the push, so a refused node leaves the graph unchanged and the cast below
  // cannot truncate an index.
  if (nodes_.size() >= std::numeric_limits<NodeIndex>::max()) {
    throw InternalError("called `Result::unwrap()` on an `Err` value");
  }
  nodes_.push_back(weight);
  return static_cast<NodeIndex>(nodes_.size() - 1);
}

// Both end nodes must already be in the graph. Edges are appended without looking for an equal
// one, so repeated pairs stay as parallel edges. Returns the new edge's position.
std::uint32_t DependencyGraph::add_edge(NodeIndex from, NodeIndex to) {
  if (from >= nodes_.size() || to >= nodes_.size()) {
    throw InternalError("Graph::add_edge: node indices out of bounds");
  }
  if (edges_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw InternalError("called `Result::unwrap()` on an `Err` value");
  }
  edges_.emplace_back(from, to);
  return static_cast<std::uint32_t>(edges_.size() - 1);
}

const ParameterRef& DependencyGraph::node(NodeIndex i) const {
  if (i >= nodes_.size()) throw InternalError("dependency graph node index out of range");
  return nodes_[i];
}

DependencyGraph dependency_graph(const Namespace& ns) {
  DependencyGraph graph;
  absl::flat_hash_map<Symbol, DependencyGraph::NodeIndex> node_of;
  node_of.reserve(ns.placeholders().size() + ns.named_exprs().size() + ns.decision_vars().size());
  // Every node is added before the first edge, so a definition may mention a name that comes
  // later. Indices follow the order of these loops: with two placeholders and one named
  // expression, the first decision variable gets index 3. Should a name occur in two tables, both
  // nodes remain but lookups find the later one.
  for (const auto& [name, item] : ns.placeholders()) {
    node_of.insert_or_assign(name, graph.add_node({ParameterRef::Kind::Placeholder, name}));
  }
  for (const auto& [name, item] : ns.named_exprs()) {
    node_of.insert_or_assign(name, graph.add_node({ParameterRef::Kind::NamedExpr, name}));
  }
  for (const auto& [name, item] : ns.decision_vars()) {
    node_of.insert_or_assign(name, graph.add_node({ParameterRef::Kind::DecisionVar, name}));
  }
  auto lookup = [&](Symbol name) {
    auto it = node_of.find(name);
    // A mentioned name without a node stops the construction; no node is created for it on the
    // fly.
    if (it == node_of.end()) throw InternalError("no entry found for key");
    return it->second;
  };
  auto add_edges = [&](Symbol from, const std::vector<Symbol>& mentioned) {
    DependencyGraph::NodeIndex self = lookup(from);
    // Edges run from the item that mentions a name to the item mentioned.
    for (Symbol name : mentioned) graph.add_edge(self, lookup(name));
  };
  for (const auto& [name, item] : ns.placeholders()) add_edges(name, item.inner.referenced_exprs());
  for (const auto& [name, item] : ns.named_exprs()) {
    DependencyGraph::NodeIndex self = lookup(name);
    // Named expressions are read straight from their definition, with one edge for each item the
    // iterator yields.
    ast::FreeVarIter it = ast::free_vars(item.inner.definition.inner);
    while (std::optional<ast::FreeVarItem> occurrence = it.next()) graph.add_edge(self, lookup(occurrence->name));
  }
  for (const auto& [name, item] : ns.decision_vars()) add_edges(name, referenced_exprs_of_item(item.inner));
  return graph;
}

}  // namespace corvane::model
