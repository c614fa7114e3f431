// normalize_comparison: one function compared with zero per constraint.
#include "corvane_zelqa_compiler/functions/normalize_comparison.h"

#include "corvane_ast/number_arithmetic.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

ArithmeticFunction subtract(ArithmeticFunction a, ArithmeticFunction b) {
  const Number* x = a.as_constant();
  const Number* y = b.as_constant();
  if (!x || !y) return ArithmeticFunction::non_assoc(NonAssocBinaryOp::Sub, std::move(a), std::move(b));
  auto folded = Number::apply_binary(*x, BinaryNumericOp::Sub, *y);
  if (!folded.ok()) throw InternalError("constant folding of a difference failed");
  return ArithmeticFunction::constant(folded.value());
}

}  // namespace

std::pair<Equality, ArithmeticFunction> normalize_comparison(model::ConstraintSense sense, ArithmeticFunction lhs,
                                                             ArithmeticFunction rhs) {
  switch (sense) {
    case model::ConstraintSense::Equal:
      return {Equality::EqualToZero, subtract(std::move(lhs), std::move(rhs))};
    case model::ConstraintSense::LessThanEq:
      return {Equality::LessThanOrEqualToZero, subtract(std::move(lhs), std::move(rhs))};
    case model::ConstraintSense::GreaterThanEq:
      return {Equality::LessThanOrEqualToZero, subtract(std::move(rhs), std::move(lhs))};
  }
  throw InternalError("constraint sense out of range");
}

}  // namespace corvane::compiler
