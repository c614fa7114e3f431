// Construction of the dependency graph of a namespace.
#include "corvane_model/dependency_graph.h"

#include <limits>

#include <absl/container/flat_hash_map.h>

#include "corvane_ast/free_vars.h"
#include "corvane_model/namespace.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::model {

std::string_view parameter_ref_kind_name(ParameterRef::Kind k) {
  switch (k) {
    case ParameterRef::Kind::DecisionVar: return "DecisionVar";
    case ParameterRef::Kind::Placeholder: return "Placeholder";
    case ParameterRef::Kind::NamedExpr: return "NamedExpr";
  }
  throw InternalError("unknown parameter reference kind");
}

void write_debug(ast::DebugOut& o, const ParameterRef& r) {
  o.tuple(parameter_ref_kind_name(r.kind)).field(r.name).finish();
}

DependencyGraph::NodeIndex DependencyGraph::add_node(ParameterRef weight) {
  if (nodes_.size() >= std::numeric_limits<NodeIndex>::max()) {
    throw InternalError("called `Result::unwrap()` on an `Err` value");
  }
  nodes_.push_back(weight);
  return static_cast<NodeIndex>(nodes_.size() - 1);
}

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

namespace {

void append_names(std::vector<Symbol>& out, const ast::LExpr& e) {
  ast::FreeVarIter it = ast::free_vars(e.inner);
  while (std::optional<ast::FreeVarItem> item = it.next()) out.push_back(item->name);
}

template <class E>
void append_key_element(std::vector<Symbol>& out, const E& element) {
  if (const auto* range = std::get_if<key::RangeNat>(&element.v)) append_names(out, range->bound.expr());
}

template <class E>
void append_key_spec(std::vector<Symbol>& out, const DictKeySpecOf<E>& spec) {
  std::visit(Overloaded{
                 [&](const typename DictKeySpecOf<E>::Expr& e) { append_names(out, e.expr.inner.expr()); },
                 [&](const typename DictKeySpecOf<E>::Type& t) {
                   std::visit(Overloaded{
                                  [&](const typename KeyTypeOf<E>::Prim& p) { append_key_element(out, p.element); },
                                  [&](const typename KeyTypeOf<E>::Tuple& tu) {
                                    for (const E& element : tu.elements) append_key_element(out, element);
                                  },
                              },
                              t.key_type.v);
                 },
             },
             spec.v);
}

// Element types nest only as deep as the user wrote tuples, but the walk
// keeps its own stack all the same.
void append_dtype(std::vector<Symbol>& out, const PlaceholderDtype& dtype) {
  std::vector<const PlaceholderDtype*> stack{&dtype};
  while (!stack.empty()) {
    const PlaceholderDtype* d = stack.back();
    stack.pop_back();
    if (const auto* range = std::get_if<PlaceholderDtype::RangeNat>(&d->v)) {
      append_names(out, range->bound.expr());
    } else if (const auto* tuple = std::get_if<PlaceholderDtype::Tuple>(&d->v)) {
      for (auto it = tuple->components.rbegin(); it != tuple->components.rend(); ++it) stack.push_back(&*it);
    }
  }
}

}  // namespace

std::vector<Symbol> placeholder_referenced_exprs(const Placeholder& p) {
  std::vector<Symbol> out;
  std::visit(Overloaded{
                 [&](const PlaceholderRepr::Array& a) {
                   if (!a.shape) return;
                   for (const PlaceholderShapeEntry& entry : a.shape->inner) {
                     if (entry) append_names(out, entry->expr());
                   }
                 },
                 [&](const PlaceholderRepr::TotalDict& d) { append_key_spec(out, d.spec); },
                 [&](const PlaceholderRepr::PartialDict& d) { append_key_spec(out, d.spec); },
             },
             p.repr.v);
  append_dtype(out, p.dtype);
  return out;
}

std::vector<Symbol> referenced_exprs_of_item(const DecisionVariable& v) {
  std::vector<Symbol> out;
  std::visit(Overloaded{
                 [&](const DecisionVarRepr::Array& a) {
                   for (const StaticNaturalExpression& entry : a.shape.inner) append_names(out, entry.expr());
                 },
                 [&](const DecisionVarRepr::Dict& d) { append_key_spec(out, d.keys); },
             },
             v.repr.v);
  append_names(out, v.lower_bound.expr());
  append_names(out, v.upper_bound.expr());
  return out;
}

DependencyGraph dependency_graph(const Namespace& ns) {
  DependencyGraph graph;
  absl::flat_hash_map<Symbol, DependencyGraph::NodeIndex> node_of;
  node_of.reserve(ns.placeholders().size() + ns.named_exprs().size() + ns.decision_vars().size());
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
    if (it == node_of.end()) throw InternalError("no entry found for key");
    return it->second;
  };
  auto add_edges = [&](Symbol from, const std::vector<Symbol>& mentioned) {
    DependencyGraph::NodeIndex self = lookup(from);
    for (Symbol name : mentioned) graph.add_edge(self, lookup(name));
  };
  for (const auto& [name, item] : ns.placeholders()) add_edges(name, placeholder_referenced_exprs(item.inner));
  for (const auto& [name, item] : ns.named_exprs()) {
    DependencyGraph::NodeIndex self = lookup(name);
    ast::FreeVarIter it = ast::free_vars(item.inner.definition.inner);
    while (std::optional<ast::FreeVarItem> occurrence = it.next()) graph.add_edge(self, lookup(occurrence->name));
  }
  for (const auto& [name, item] : ns.decision_vars()) add_edges(name, referenced_exprs_of_item(item.inner));
  return graph;
}

}  // namespace corvane::model
