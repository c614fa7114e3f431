// The unary and binary numeric operators on two constant numbers
// (Number::apply_unary, Number::apply_binary), which the evaluator folds
// constant operands through. Integer arithmetic wraps in 64 bits;
// float-to-integer conversions saturate; nothing here is undefined.
#pragma once

#include <cstdint>
#include <string>

#include "corvane_ast/number.h"

namespace corvane::ast {

// An integer remainder by zero has no result; `lhs` is the dividend in
// decimal. The typing layer turns it into its DivideByZero conversion error
// (from_remainder_by_zero), shown as "Division by zero: `7 / 0`".
struct RemainderByZero {
  std::string lhs;
};

// A double converted to an integer with saturation: at or above 2^63 gives
// INT64_MAX, below -2^63 gives INT64_MIN, NaN gives 0; otherwise truncated.
std::int64_t saturating_double_to_int(double d);

}  // namespace corvane::ast
