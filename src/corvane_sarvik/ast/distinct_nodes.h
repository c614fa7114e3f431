// A walk over the distinct nodes below some roots, and one over a few nodes
// path by path.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include "corvane_sarvik/ast/node_children.h"

namespace corvane::sarvik_ast {

// Walks the expression and type nodes below the roots that `start` hands to
// the function it is given, on an explicit stack, and calls `visit` on each
// expression node. A node held more than once is walked once: an expression
// built as e = e + e holds exponentially many paths. A `visit` that returns
// true ends the walk, and the result says whether one did.
template <class X, class Start, class Visit>
bool find_in_distinct_nodes(Start&& start, Visit&& visit) {
  using E = CVExpr<X>;
  using T = CVType<X>;
  std::vector<std::variant<const E*, const T*>> stack;
  auto on_expr = [&](const E& x) { stack.emplace_back(&x); };
  auto on_type = [&](const T& t) { stack.emplace_back(&t); };
  start(on_expr);
  absl::flat_hash_set<const void*> seen;
  while (!stack.empty()) {
    const auto next = stack.back();
    stack.pop_back();
    if (const E* const* x = std::get_if<const E*>(&next)) {
      if ((*x)->node().ref_count() > 1 && !seen.insert(&(*x)->node()).second) continue;
      if (visit(**x)) return true;
      for_each_child<X>((*x)->v(), on_expr, on_type);
    } else {
      const T& t = *std::get<const T*>(next);
      if (t.node().ref_count() > 1 && !seen.insert(&t.node()).second) continue;
      for_each_child<X>(t.v(), on_expr, on_type);
    }
  }
  return false;
}

// find_in_distinct_nodes for a `visit` whose answer is all that counts (a
// node visited twice answers the same), over roots whose paths are few: it
// walks every path, a node met twice walked twice, with no set of the
// nodes seen, and gives up (none) once it has visited `budget` nodes. A
// comprehension of a row holds a handful of nodes, nearly all shared with
// the type record and so all put in that set, whose growth had cost more
// than the walk.
template <class X, class Start, class Visit>
std::optional<bool> find_in_few_nodes(Start&& start, Visit&& visit, std::size_t budget) {
  using E = CVExpr<X>;
  using T = CVType<X>;
  // On the frame: a few nodes' stack is no allocation of its own.
  absl::InlinedVector<std::variant<const E*, const T*>, 16> stack;
  auto on_expr = [&](const E& x) { stack.emplace_back(&x); };
  auto on_type = [&](const T& t) { stack.emplace_back(&t); };
  start(on_expr);
  for (std::size_t visited = 0; !stack.empty(); ++visited) {
    if (visited == budget) return std::nullopt;
    const auto next = stack.back();
    stack.pop_back();
    if (const E* const* x = std::get_if<const E*>(&next)) {
      if (visit(**x)) return true;
      for_each_child<X>((*x)->v(), on_expr, on_type);
    } else {
      for_each_child<X>(std::get<const T*>(next)->v(), on_expr, on_type);
    }
  }
  return false;
}

}  // namespace corvane::sarvik_ast
