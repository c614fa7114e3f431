// The typed negation of an objective term, built directly in the typed
// phase without running inference again.
#pragma once

#include "corvane_ast/expr.h"

namespace corvane::model {

// -operand, located at the operand's span, typed by the unary numeric
// resolution of negation (a natural gives int, float! stays float!).
// The problem negates only terms checked against float!; any operand the
// resolution refuses is an internal error.
ast::LExpr negate_typed(ast::LExpr operand);

}  // namespace corvane::model
