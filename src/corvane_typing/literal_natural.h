// Reading a non-negative integer constant out of an expression node: the
// literal subscript of a tuple and the upper bound of a RangeNat axis.
#pragma once

#include <cstdint>

#include "corvane_ast/expr.h"
#include "corvane_typing/conversion_error.h"
#include "support/result.h"

namespace corvane::typing {

// The natural number a literal node stands for, or CouldNotConvertValue
// saying what was found instead:
//   non-literal            "a non-literal expression" -> "a constant number"
//   negative integer       "integer" -> "literal unsigned integer"
//   float that is negative, NaN, not integral, or 2^64 or more
//                          "floating number" -> "literal integer"
//   boolean / string       "boolean" / "string" -> "a non-negative integer literal"
// An integral float below 2^64 converts exactly (3.0 gives 3, -0.0 gives 0).
Result<std::uint64_t, ConversionError> literal_to_natural(const ast::Expr& e);

}  // namespace corvane::typing
