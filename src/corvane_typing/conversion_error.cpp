// ConversionError: kinds, numbers and messages.
#include "corvane_typing/conversion_error.h"

#include <fmt/format.h>

#include <array>

namespace corvane::typing {

std::string_view conversion_error_kind_name(ConversionErrorKind k) {
  static constexpr std::array<std::string_view, kConversionErrorKindCount> kNames = {
      "CouldNotConvertValue",
      "ValueOutOfRange",
      "JaggedArrayDepthUndetermined",
      "ShapeError",
      "InvalidConstraintSense",
      "UnsupportedComparisonOperatorOnCategoryLabel",
      "CategoryLabelCannotBeConstrained",
      "InvalidLogicalOperationInvolvingDecisionVariable",
      "DivideByZero",
      "ZelqaCoefficientError",
  };
  return kNames[static_cast<std::size_t>(k)];
}

std::string_view comparison_op_symbol(ast::ComparisonOp op) {
  static constexpr std::array<std::string_view, 6> kSymbols = {"==", "!=", "<=", ">=", "<", ">"};
  return kSymbols[static_cast<std::size_t>(op)];
}

ConversionErrorKind ConversionError::kind() const {
  if (std::holds_alternative<conv::CouldNotConvertValue>(v)) return ConversionErrorKind::CouldNotConvertValue;
  if (std::holds_alternative<conv::InvalidConstraintSense>(v)) return ConversionErrorKind::InvalidConstraintSense;
  if (std::holds_alternative<conv::ValueOutOfRange>(v)) return ConversionErrorKind::ValueOutOfRange;
  if (std::holds_alternative<conv::UnsupportedComparisonOperatorOnCategoryLabel>(v)) {
    return ConversionErrorKind::UnsupportedComparisonOperatorOnCategoryLabel;
  }
  if (std::holds_alternative<conv::CategoryLabelCannotBeConstrained>(v)) {
    return ConversionErrorKind::CategoryLabelCannotBeConstrained;
  }
  if (std::holds_alternative<conv::InvalidLogicalOperationInvolvingDecisionVariable>(v)) {
    return ConversionErrorKind::InvalidLogicalOperationInvolvingDecisionVariable;
  }
  return std::get<conv::Other>(v).kind;
}

std::string ConversionError::message() const {
  if (const auto* c = std::get_if<conv::CouldNotConvertValue>(&v)) {
    return fmt::format("Could not convert value from {} to {}", c->from, c->to);
  }
  if (const auto* r = std::get_if<conv::ValueOutOfRange>(&v)) {
    return fmt::format("Value `{}` is out of the valid range: {}", r->value, r->range);
  }
  if (const auto* s = std::get_if<conv::InvalidConstraintSense>(&v)) {
    return fmt::format("Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `{}`",
                       comparison_op_symbol(s->op));
  }
  if (const auto* c = std::get_if<conv::InvalidLogicalOperationInvolvingDecisionVariable>(&v)) {
    // Only the left operand is shown: callers that report one faulty
    // operand put it on both sides.
    return fmt::format(
        "Invalid comparison involving an operand of type `{}`.\n\nComparison operands in this position must be "
        "scalar values.",
        c->lhs);
  }
  if (const auto* c = std::get_if<conv::UnsupportedComparisonOperatorOnCategoryLabel>(&v)) {
    return fmt::format(
        "The comparison operator `{}` is not supported for category-label values.\n\nOnly `==` and `!=` are allowed.",
        comparison_op_symbol(c->op));
  }
  if (const auto* c = std::get_if<conv::CategoryLabelCannotBeConstrained>(&v)) {
    return fmt::format("The category label `{}` cannot be used in a constraint", c->name);
  }
  return std::get<conv::Other>(v).message;
}

}  // namespace corvane::typing
