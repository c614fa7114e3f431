// The dependency graph of a namespace: one node per placeholder, named
// expression and decision variable, one edge from an item to each item its
// definition mentions (one per mention).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_ast/debug.h"
#include "support/symbol.h"

namespace corvane::model {

class Namespace;

// A namespace item that takes part in dependency ordering.
struct ParameterRef {
  enum class Kind : std::uint8_t { DecisionVar, Placeholder, NamedExpr };
  Kind kind;
  Symbol name;
  friend bool operator==(const ParameterRef&, const ParameterRef&) = default;
};
std::string_view parameter_ref_kind_name(ParameterRef::Kind k);
// Placeholder("N"), NamedExpr("s"), DecisionVar("x").
void write_debug(ast::DebugOut& o, const ParameterRef& r);

// A directed graph with node weights; node and edge indices are dense and
// assigned in insertion order. Parallel edges and loops are kept.
class DependencyGraph {
 public:
  using NodeIndex = std::uint32_t;
  using Edge = std::pair<NodeIndex, NodeIndex>;  // (dependent, dependency)

  NodeIndex add_node(ParameterRef weight);
  // Both ends must be nodes.
  std::uint32_t add_edge(NodeIndex from, NodeIndex to);

  std::size_t node_count() const { return nodes_.size(); }
  std::size_t edge_count() const { return edges_.size(); }
  const std::vector<ParameterRef>& nodes() const { return nodes_; }
  const std::vector<Edge>& edges() const { return edges_; }
  const ParameterRef& node(NodeIndex i) const;

 private:
  std::vector<ParameterRef> nodes_;
  std::vector<Edge> edges_;
};

// Nodes: every placeholder, then every named expression, then every decision
// variable, each table in declaration order; then their edges in the same
// order. A mention of a name that is no such item is an internal error
// ("no entry found for key").
DependencyGraph dependency_graph(const Namespace& ns);

}  // namespace corvane::model
