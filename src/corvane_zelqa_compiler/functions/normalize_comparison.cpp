// normalize_comparison: one function compared with zero per constraint.
#include "corvane_zelqa_compiler/functions/normalize_comparison.h"

#include "corvane_ast/number_arithmetic.h"
#include "corvane_typing/sdk_conversion_errors.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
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

// A side as the conversion walk would give it; a constant side (the usual
// right-hand side) is the walk's rule for a constant, without the walk.
FunctionConversionResult side_function(const ArithmeticFunction& side) {
  if (const Number* c = side.as_constant()) return number_into_zelqa_function(*c);
  return into_zelqa_function(side);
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

std::pair<Equality, FunctionConversionResult> normalized_instance_function(model::ConstraintSense sense,
                                                                           const ArithmeticFunction& lhs,
                                                                           const ArithmeticFunction& rhs) {
  if (reference_evaluation() || (lhs.as_constant() && rhs.as_constant())) {
    auto [equality, difference] = normalize_comparison(sense, lhs, rhs);
    return {equality, into_zelqa_function(difference)};
  }
  const bool swapped = sense == model::ConstraintSense::GreaterThanEq;
  const Equality equality =
      sense == model::ConstraintSense::Equal ? Equality::EqualToZero : Equality::LessThanOrEqualToZero;
  auto minuend = side_function(swapped ? rhs : lhs);
  if (!minuend.ok()) return {equality, std::move(minuend)};
  auto subtrahend = side_function(swapped ? lhs : rhs);
  if (!subtrahend.ok()) return {equality, std::move(subtrahend)};
  zelqa::Function difference = std::move(minuend).value();
  auto status = difference.sub_in_place(std::move(subtrahend).value());
  if (!status.ok()) return {equality, err(typing::from_coefficient_error(status.error()))};
  return {equality, std::move(difference)};
}

}  // namespace corvane::compiler
