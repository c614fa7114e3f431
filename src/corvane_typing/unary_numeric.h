// Resolution of the unary numeric functions (-, abs, sqrt, sin, ..., exp,
// ln, log10, log2, ceil, floor) from the operand type: the result type and
// the evidence of how to apply the function (unary_numeric_dict.h).
#pragma once

#include <optional>
#include <utility>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/unary_numeric_dict.h"
#include "support/result.h"

namespace corvane::typing {

using UnaryNumericResolution = std::pair<ast::Type, UnaryNumericDict>;

// A number gives a number (kind by function and operand kind, the
// operand's stage; a RangeNat operand gives a static result); a tensor or
// jagged array is mapped element by element; an ElementOf operand is
// resolved to its element type and retried. Anything else fails with
// InstanceNotFound "numeric operator <op>" on the normalised type. Every
// failure gains one CheckUnaryNumericOp frame per level (the operand type
// as passed), innermost first; `loc` is the operator's span.
Result<UnaryNumericResolution, TypingError> resolve_unary_numeric(const ast::Type& operand, ast::UnaryNumericOp op,
                                                                  ast::SrcSpan loc);

// The scalar step on a normalised Scalar or RangeNat; none for any other
// type.
std::optional<UnaryNumericResolution> resolve_scalar_unary_numeric(const ast::Type& operand,
                                                                   ast::UnaryNumericOp op);

}  // namespace corvane::typing
