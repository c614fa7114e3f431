// A walk over the distinct nodes below some roots.
#pragma once

#include <variant>
#include <vector>

#include <absl/container/flat_hash_set.h>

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

}  // namespace corvane::sarvik_ast
