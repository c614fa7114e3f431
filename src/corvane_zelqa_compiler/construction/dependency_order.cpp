// The item order of a namespace: a depth-first topological sort of its
// dependency graph with a fixed root order, and the members of a cycle
// (Tarjan's strongly connected components) when the sort meets one. Both
// walks keep their own stacks, so a long chain of references never deepens
// the C stack.
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace {

using NodeIndex = model::DependencyGraph::NodeIndex;
using Kind = model::ParameterRef::Kind;

// The graph's edges grouped by their dependent node, each group in edge
// order (compressed rows).
struct Adjacency {
  std::vector<std::size_t> start;  // node_count + 1 offsets into targets
  std::vector<NodeIndex> targets;

  explicit Adjacency(const model::DependencyGraph& graph) : start(graph.node_count() + 1, 0) {
    const std::size_t n = graph.node_count();
    for (const auto& [from, to] : graph.edges()) {
      if (from >= n || to >= n) throw InternalError("dependency graph edge names a missing node");
      ++start[from + 1];
    }
    for (std::size_t i = 0; i < n; ++i) start[i + 1] += start[i];
    targets.resize(graph.edge_count());
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (const auto& [from, to] : graph.edges()) targets[fill[from]++] = to;
  }
};

// Decision variables, then placeholders, then named expressions; within a
// kind, node order, which is the table's declaration order.
std::vector<NodeIndex> root_order(const model::DependencyGraph& graph) {
  std::vector<NodeIndex> roots;
  roots.reserve(graph.node_count());
  for (Kind kind : {Kind::DecisionVar, Kind::Placeholder, Kind::NamedExpr}) {
    for (std::size_t i = 0; i < graph.node_count(); ++i) {
      if (graph.nodes()[i].kind == kind) roots.push_back(static_cast<NodeIndex>(i));
    }
  }
  return roots;
}

struct OrderFrame {
  NodeIndex node;
  std::size_t next;  // the next position in the node's edge group
};

// Tarjan's algorithm with the same roots and edge order; the component
// that holds `target`, its members in the order they were first visited.
std::vector<NodeIndex> component_of(const model::DependencyGraph& graph, const Adjacency& adj,
                                    const std::vector<NodeIndex>& roots, NodeIndex target) {
  constexpr std::size_t kUnvisited = std::numeric_limits<std::size_t>::max();
  const std::size_t n = graph.node_count();
  std::vector<std::size_t> index(n, kUnvisited);
  std::vector<std::size_t> low(n, 0);
  std::vector<bool> on_stack(n, false);
  std::vector<NodeIndex> stack;
  std::vector<OrderFrame> walk;
  std::size_t counter = 0;
  auto enter = [&](NodeIndex v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    on_stack[v] = true;
    walk.push_back({v, adj.start[v]});
  };
  for (NodeIndex root : roots) {
    if (index[root] != kUnvisited) continue;
    enter(root);
    while (!walk.empty()) {
      OrderFrame& top = walk.back();
      const NodeIndex v = top.node;
      if (top.next < adj.start[v + 1]) {
        const NodeIndex w = adj.targets[top.next++];
        if (index[w] == kUnvisited) {
          enter(w);
        } else if (on_stack[w] && index[w] < low[v]) {
          low[v] = index[w];
        }
        continue;
      }
      walk.pop_back();
      if (!walk.empty() && low[v] < low[walk.back().node]) low[walk.back().node] = low[v];
      if (low[v] != index[v]) continue;
      // v roots a component: the stack from v upwards, in visit order.
      std::size_t from = stack.size();
      while (stack[from - 1] != v) --from;
      --from;
      bool holds_target = false;
      for (std::size_t i = from; i < stack.size(); ++i) {
        on_stack[stack[i]] = false;
        holds_target = holds_target || stack[i] == target;
      }
      if (holds_target) return std::vector<NodeIndex>(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
      stack.resize(from);
    }
  }
  throw InternalError("dependency cycle member belongs to no strongly connected component");
}

}  // namespace

Result<std::vector<ItemRef>, DependencyCycle> dependency_order(const model::DependencyGraph& graph) {
  const std::size_t n = graph.node_count();
  const Adjacency adj(graph);
  const std::vector<NodeIndex> roots = root_order(graph);
  enum class Mark : std::uint8_t { New, Open, Done };
  std::vector<Mark> mark(n, Mark::New);
  std::vector<OrderFrame> walk;
  std::vector<ItemRef> order;
  order.reserve(n);
  std::optional<NodeIndex> cycle_at;
  for (NodeIndex root : roots) {
    if (mark[root] != Mark::New) continue;
    mark[root] = Mark::Open;
    walk.push_back({root, adj.start[root]});
    while (!walk.empty() && !cycle_at) {
      OrderFrame& top = walk.back();
      const NodeIndex v = top.node;
      if (top.next < adj.start[v + 1]) {
        const NodeIndex w = adj.targets[top.next++];
        if (mark[w] == Mark::New) {
          mark[w] = Mark::Open;
          walk.push_back({w, adj.start[w]});
        } else if (mark[w] == Mark::Open) {
          cycle_at = w;
        }
        continue;
      }
      mark[v] = Mark::Done;
      order.push_back(graph.nodes()[v]);
      walk.pop_back();
    }
    if (cycle_at) break;
  }
  if (!cycle_at) return order;
  DependencyCycle cycle;
  for (NodeIndex v : component_of(graph, adj, roots, *cycle_at)) cycle.members.push_back(graph.nodes()[v]);
  return err(std::move(cycle));
}

}  // namespace corvane::compiler
