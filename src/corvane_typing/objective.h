// The typed sum and difference of objective terms, built directly in the
// typed phase (no inference): the node records the join of the two terms'
// types and the scalar binary numeric instance.
#pragma once

#include "corvane_ast/expr.h"

namespace corvane::typing {

// lhs + rhs and lhs - rhs, located at lhs's span, else rhs's. Both terms
// have been checked against float!, so their types have a join; a missing
// join is an internal error.
ast::LExpr add_typed(ast::LExpr lhs, ast::LExpr rhs);
ast::LExpr sub_typed(ast::LExpr lhs, ast::LExpr rhs);

}  // namespace corvane::typing
