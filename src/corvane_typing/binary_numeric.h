// Resolution of the binary numeric operators (+, -, *, /, %, **, min, max)
// from the two operand types: the result type and the evidence of how to
// apply the operator (binary_numeric_dict.h).
#pragma once

#include <utility>

#include "corvane_ast/expr.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::typing {

using BinaryNumericResolution = std::pair<ast::Type, BinaryNumericDict>;

// Numbers combine by the scalar rule (stage: dynamic when either side is;
// kind: see binary_numeric.cpp); a tensor or jagged array combines element
// by element with a number, two tensors whose shapes join position by
// position, a dictionary value by value with a number, and two total
// dictionaries with equivalent key types value by value. An ElementOf
// operand is resolved to its element type and the pair retried once per
// level. Every failure gains one CheckBinaryNumericOp frame per level
// (the operand types as passed), innermost first; `loc` is the operator's
// span. The operand types are only read.
Result<BinaryNumericResolution, TypingError> resolve_binary_numeric(const ast::Type& lhs, const ast::Type& rhs,
                                                                    ast::BinaryNumericOp op, ast::SrcSpan loc);

// The scalar rule alone, for two normalised scalar-like types (Scalar or
// RangeNat); an internal error for any other pair.
ast::Type binary_numeric_scalar_type(const ast::Type& lhs, const ast::Type& rhs, ast::BinaryNumericOp op);

}  // namespace corvane::typing
