// The function and equality kind of a constraint comparison: both sides
// moved to the left of 0 (`a >= b` becomes `b - a <= 0`).
#pragma once

#include <utility>

#include "corvane_model/constraint_sense.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/functions/equality.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "corvane_zelqa_compiler/functions/row_function.h"

namespace corvane::compiler {

// Equal: lhs - rhs == 0; LessThanEq: lhs - rhs <= 0; GreaterThanEq:
// rhs - lhs <= 0. Two constants fold (integers wrap, a float makes a
// float); otherwise a Sub node.
std::pair<Equality, ArithmeticFunction> normalize_comparison(model::ConstraintSense sense, ArithmeticFunction lhs,
                                                             ArithmeticFunction rhs);

// normalize_comparison's result converted into an instance function,
// reading both sides where they are. Converting the Sub node converts its
// left operand, then its right one, then subtracts: each side is converted
// the same way, in that order, and subtracted, so the function and the
// first failure are the same without the node or copies of the sides. Two
// constants, and the reference evaluation, take the node path.
std::pair<Equality, FunctionConversionResult> normalized_instance_function(model::ConstraintSense sense,
                                                                           const ArithmeticFunction& lhs,
                                                                           const ArithmeticFunction& rhs);

// normalized_instance_function of the sides these stand for, made from
// them directly and kept as a row's small function, which the caller
// writes where the function is kept (RowFunction::write_into). Two number
// sides are the caller's to avoid (they take the node path there).
std::pair<Equality, Result<RowFunction, typing::ConversionError>> normalized_row(model::ConstraintSense sense,
                                                                                const RowSide& lhs,
                                                                                const RowSide& rhs);

}  // namespace corvane::compiler
