// The function and equality kind of a constraint comparison: both sides
// moved to the left of 0 (`a >= b` becomes `b - a <= 0`).
#pragma once

#include <utility>

#include "corvane_model/constraint_sense.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/functions/equality.h"

namespace corvane::compiler {

// Equal: lhs - rhs == 0; LessThanEq: lhs - rhs <= 0; GreaterThanEq:
// rhs - lhs <= 0. Two constants fold (integers wrap, a float makes a
// float); otherwise a Sub node.
std::pair<Equality, ArithmeticFunction> normalize_comparison(model::ConstraintSense sense, ArithmeticFunction lhs,
                                                             ArithmeticFunction rhs);

}  // namespace corvane::compiler
