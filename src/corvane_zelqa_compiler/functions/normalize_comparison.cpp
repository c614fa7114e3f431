// normalize_comparison: one function compared with zero per constraint.
#include "corvane_zelqa_compiler/functions/normalize_comparison.h"

#include <cmath>
#include <optional>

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

// The variables of a side that is one variable, or the difference or the
// sum of two (x[i] - y[i], x[i] + y[i]: a family's usual row), with the
// sign each enters with; nothing for any other side.
struct SmallSide {
  DecisionVarId first;
  std::optional<DecisionVarId> second;
  double second_sign = 1.0;
};

std::optional<SmallSide> small_side(const ArithmeticFunction& side) {
  if (const DecisionVarId* x = side.as_dec_var()) return SmallSide{*x, std::nullopt};
  if (const auto* d = side.as_non_assoc()) {
    if (d->op != NonAssocBinaryOp::Sub || !d->lhs || !d->rhs) return std::nullopt;
    const DecisionVarId* a = d->lhs->as_dec_var();
    const DecisionVarId* b = d->rhs->as_dec_var();
    if (a == nullptr || b == nullptr) return std::nullopt;
    return SmallSide{*a, *b, -1.0};
  }
  if (side.as_sum_buffer() != nullptr || side.as_scaled_var() != nullptr) return std::nullopt;
  const auto* s = side.as_assoc();
  if (s == nullptr || s->kind != AssocOpKind::Add || s->operands.size() != 2) return std::nullopt;
  const DecisionVarId* a = s->operands[0].as_dec_var();
  const DecisionVarId* b = s->operands[1].as_dec_var();
  if (a == nullptr || b == nullptr) return std::nullopt;
  return SmallSide{*a, *b, 1.0};
}

// A small side as the walk converts it, in one map: the walk makes {a: 1}
// and {b: 1}, negates the second for a difference and merges it into the
// first by add_term (the maps tie in size, so into the left one), which
// the same add_term does here; x - x cancels to an empty Linear function
// as there. The map has room for a constant term too, which the other side
// of the usual row adds; room changes no term's order.
zelqa::Function small_side_function(const SmallSide& side) {
  zelqa::LinearTerms terms;
  terms.reserve(3);
  terms.emplace(zelqa::LinearTermKey::variable(zelqa::VariableID(side.first.value)), 1.0);
  if (side.second) {
    auto status =
        zelqa::add_term(terms, zelqa::LinearTermKey::variable(zelqa::VariableID(side.second->value)), side.second_sign);
    if (!status.ok()) throw InternalError("a sum of two unit coefficients overflowed");
  }
  return zelqa::Function::linear(std::move(terms));
}

// The difference of two converted sides, minuend first: the order the
// conversion of the Sub node takes.
template <class Side, class Convert>
std::pair<Equality, FunctionConversionResult> normalized_sides(model::ConstraintSense sense, const Side& lhs,
                                                               const Side& rhs, Convert convert) {
  const bool swapped = sense == model::ConstraintSense::GreaterThanEq;
  const Equality equality =
      sense == model::ConstraintSense::Equal ? Equality::EqualToZero : Equality::LessThanOrEqualToZero;
  auto minuend = convert(swapped ? rhs : lhs);
  if (!minuend.ok()) return {equality, std::move(minuend)};
  auto subtrahend = convert(swapped ? lhs : rhs);
  if (!subtrahend.ok()) return {equality, std::move(subtrahend)};
  zelqa::Function difference = std::move(minuend).value();
  auto status = difference.sub_in_place(std::move(subtrahend).value());
  if (!status.ok()) return {equality, err(typing::from_coefficient_error(status.error()))};
  return {equality, std::move(difference)};
}

// A side as the conversion walk would give it; a constant side (the usual
// right-hand side) is the walk's rule for a constant, and a small side the
// walk's terms, without the walk.
FunctionConversionResult side_function(const ArithmeticFunction& side) {
  if (const Number* c = side.as_constant()) return number_into_zelqa_function(*c);
  if (std::optional<SmallSide> small = small_side(side)) return small_side_function(*small);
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
  return normalized_sides(sense, lhs, rhs, [](const ArithmeticFunction& side) { return side_function(side); });
}

std::pair<Equality, Result<RowFunction, typing::ConversionError>> normalized_row(model::ConstraintSense sense,
                                                                                const RowSide& lhs,
                                                                                const RowSide& rhs) {
  if (lhs.kind == RowSide::Kind::Number && rhs.kind == RowSide::Kind::Number)
    throw InternalError("a constraint row of two numbers was given as row sides");
  // normalized_sides' steps on the rows' small functions: the minuend
  // converted, then the subtrahend, which is negated and added.
  const bool swapped = sense == model::ConstraintSense::GreaterThanEq;
  const Equality equality =
      sense == model::ConstraintSense::Equal ? Equality::EqualToZero : Equality::LessThanOrEqualToZero;
  RowFunction minuend;
  if (auto failed = minuend.set_side(swapped ? rhs : lhs)) return {equality, err(std::move(*failed))};
  RowFunction subtrahend;
  if (auto failed = subtrahend.set_side(swapped ? lhs : rhs)) return {equality, err(std::move(*failed))};
  subtrahend.negate();
  const RowFunction* difference = minuend.add(subtrahend);
  if (difference == nullptr)
    return {equality, err(typing::from_coefficient_error(zelqa::CoefficientError::Infinite))};
  return {equality, *difference};
}

}  // namespace corvane::compiler
