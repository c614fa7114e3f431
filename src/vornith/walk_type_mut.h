// walk_type_mut: the mutable walk over a type expression and every type
// nested in it, on which the rewriting passes run.
#pragma once

#include <functional>
#include "vornith/type_expr.h"

namespace vornith {

// Calls `hook` on `root`, then on every nested type of the node as the
// hook left it, parents before children and children in order. A hook may
// replace the node it is given (its new children are walked, the node
// itself is not visited again); it must not touch other nodes.
void walk_type_mut(TypeExpr& root, const std::function<void(TypeExpr&)>& hook);

}  // namespace vornith
