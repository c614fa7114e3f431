// The components of a tuple expression as patterns, nested tuples
// flattened at any depth, in component order. An explicit stack keeps a
// tuple nested 10^6 deep off the C stack.
#pragma once

#include <vector>

#include "corvane_sarvik/ast/nodes.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::sarvik_conversion {

// `leaf(expr)` gives the pattern of a component that is no tuple (the
// expression's own pattern form, with the caller's pattern-variable set
// bound). A non-tuple gives its one pattern; the empty tuple none.
template <class X, class Leaf>
std::vector<sarvik::Expr> tuple_components_to_patterns(const sarvik_ast::CVExpr<X>& expr, Leaf leaf) {
  std::vector<sarvik::Expr> out;
  std::vector<const sarvik_ast::CVExpr<X>*> pending{&expr};
  while (!pending.empty()) {
    const sarvik_ast::CVExpr<X>* at = pending.back();
    pending.pop_back();
    const auto* tuple = at->template get_if<sarvik_ast::expr::Tuple<X>>();
    if (tuple == nullptr) {
      out.push_back(leaf(*at));
      continue;
    }
    for (auto it = tuple->items.rbegin(); it != tuple->items.rend(); ++it) pending.push_back(&*it);
  }
  return out;
}

}  // namespace corvane::sarvik_conversion
