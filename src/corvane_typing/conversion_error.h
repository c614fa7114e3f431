// ConversionError: failures of converting data or values into the kind a
// caller needs. Only the variants the typing layer raises or displays carry
// their fields here (CouldNotConvertValue, InvalidConstraintSense,
// InvalidLogicalOperationInvolvingDecisionVariable, the two category-label
// comparison errors); the others are held with their number and a message prepared by the code that
// raises them, until their owners give them fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "corvane_ast/operators.h"

namespace corvane::typing {

// Declaration order: the number after 500 in a typing error code.
enum class ConversionErrorKind : std::uint8_t {
  CouldNotConvertValue,
  ValueOutOfRange,
  JaggedArrayDepthUndetermined,
  ShapeError,
  InvalidConstraintSense,
  UnsupportedComparisonOperatorOnCategoryLabel,
  CategoryLabelCannotBeConstrained,
  InvalidLogicalOperationInvolvingDecisionVariable,
  DivideByZero,
  ZelqaCoefficientError,
};
inline constexpr std::size_t kConversionErrorKindCount = 10;
std::string_view conversion_error_kind_name(ConversionErrorKind k);

namespace conv {
struct CouldNotConvertValue {
  std::string from;
  std::string to;
};
struct InvalidConstraintSense {
  ast::ComparisonOp op;
};
// A value outside the range a key or datum must lie in; both are texts.
struct ValueOutOfRange {
  std::string value;
  std::string range;
};
// A comparison operand that is not a scalar; `lhs` and `rhs` are printed
// types (the same text twice when one operand is at fault).
struct InvalidLogicalOperationInvolvingDecisionVariable {
  std::string operator_;
  std::string lhs;
  std::string rhs;
};
// An ordering operator between two labels of one category-label set.
struct UnsupportedComparisonOperatorOnCategoryLabel {
  ast::ComparisonOp op;
};
// Category labels compared in a constraint; `name` is the text of the
// category-label set's name.
struct CategoryLabelCannotBeConstrained {
  std::string name;
};
// Any other variant: its kind and its rendered message.
struct Other {
  ConversionErrorKind kind;
  std::string message;
};
}  // namespace conv

struct ConversionError {
  std::variant<conv::CouldNotConvertValue, conv::InvalidConstraintSense,
               conv::InvalidLogicalOperationInvolvingDecisionVariable, conv::Other,
               conv::UnsupportedComparisonOperatorOnCategoryLabel, conv::CategoryLabelCannotBeConstrained,
               conv::ValueOutOfRange>
      v;

  static ConversionError could_not_convert(std::string from, std::string to) {
    return {conv::CouldNotConvertValue{std::move(from), std::move(to)}};
  }
  static ConversionError value_out_of_range(std::string value, std::string range) {
    return {conv::ValueOutOfRange{std::move(value), std::move(range)}};
  }
  static ConversionError invalid_logical_operation(std::string operator_, std::string lhs, std::string rhs) {
    return {conv::InvalidLogicalOperationInvolvingDecisionVariable{std::move(operator_), std::move(lhs),
                                                                    std::move(rhs)}};
  }
  ConversionErrorKind kind() const;
  // The variant's number in declaration order (0 to 9).
  std::uint32_t number() const { return static_cast<std::uint32_t>(kind()); }
  std::string message() const;
};

// The symbol of a comparison operator as written in a model: "==", "<=", ...
std::string_view comparison_op_symbol(ast::ComparisonOp op);

}  // namespace corvane::typing
