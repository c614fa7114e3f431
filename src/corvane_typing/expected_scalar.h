// Expected-scalar checks: accepting a typed expression only if it is at
// most natural, or at most float!, and reading the scalar kind of a
// comparison operand.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/conversion_error.h"
#include "support/result.h"

namespace corvane::typing {

// The typed expression unchanged when its recorded type is a subtype of
// the static natural (binary, a RangeNat, natural); otherwise TypeMismatch
// {expected "natural", actual: the printed type} with no span and an empty
// call stack.
Result<ast::LExpr, TypingError> expect_natural_type(ast::LExpr typed);

// The same check against the dynamic float (`float!`): every scalar and
// every range passes, anything else is TypeMismatch {expected "float!"}
// with no span and an empty call stack. Constraint sides go through it.
Result<ast::LExpr, TypingError> expect_float_type(ast::LExpr typed);

// The kind of a Scalar (its stage ignored), Natural for a RangeNat; for any
// other type the conversion error InvalidLogicalOperationInvolvingDecision-
// Variable {operator "comparison", lhs = rhs = the printed type}.
Result<ast::ScalarKind, ConversionError> comparison_scalar_kind(const ast::Type& t);

}  // namespace corvane::typing
