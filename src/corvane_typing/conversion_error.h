// ConversionError: failures of converting data or values into the kind a
// caller needs, its ten variants with their fields, messages, codes (TE 500
// to 509) and Python exception kinds, and the conversions of the
// array-shape and coefficient errors of lower layers into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "corvane_ast/operators.h"
#include "support/error_code.h"

namespace corvane::ast {
struct NdShapeError;
struct RemainderByZero;
}  // namespace corvane::ast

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
// Data nested to different depths where one depth was needed.
struct JaggedArrayDepthUndetermined {
  friend bool operator==(const JaggedArrayDepthUndetermined&, const JaggedArrayDepthUndetermined&) = default;
};
// An array that cannot take the requested shape; `text` is the array
// layer's description of the failure ("incompatible shapes", ...).
struct ShapeError {
  std::string text;
};
// A division whose divisor is the constant zero; `lhs` is the printed
// dividend.
struct DivideByZero {
  std::string lhs;
};
// A coefficient the instance format cannot store; `text` says why ("the
// coefficient is zero", "... infinite", "... NaN").
struct ZelqaCoefficientError {
  std::string text;
};
}  // namespace conv

struct ConversionError {
  // Alternatives in declaration order: the index is the variant's number.
  std::variant<conv::CouldNotConvertValue, conv::ValueOutOfRange, conv::JaggedArrayDepthUndetermined,
               conv::ShapeError, conv::InvalidConstraintSense, conv::UnsupportedComparisonOperatorOnCategoryLabel,
               conv::CategoryLabelCannotBeConstrained, conv::InvalidLogicalOperationInvolvingDecisionVariable,
               conv::DivideByZero, conv::ZelqaCoefficientError>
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
  static ConversionError jagged_depth_undetermined() { return {conv::JaggedArrayDepthUndetermined{}}; }
  static ConversionError shape_error(std::string text) { return {conv::ShapeError{std::move(text)}}; }
  static ConversionError divide_by_zero(std::string lhs) { return {conv::DivideByZero{std::move(lhs)}}; }
  static ConversionError zelqa_coefficient(std::string text) {
    return {conv::ZelqaCoefficientError{std::move(text)}};
  }
  ConversionErrorKind kind() const { return static_cast<ConversionErrorKind>(v.index()); }
  // The variant's number in declaration order (0 to 9).
  std::uint32_t number() const { return static_cast<std::uint32_t>(v.index()); }
  // TE 500 plus the number.
  ErrorCode code() const { return ErrorCode{"TE", 500 + number()}; }
  // The class of the error raised by itself; inside a typing error it is
  // raised as the module's TypeError instead.
  ExceptionKind exception_kind() const;
  bool is_internal() const { return false; }
  std::string_view title() const;
  std::string message() const;
};

// The shape error of the array layer as a ShapeError carrying its
// description. (The SDK's coefficient and rendered shape errors convert in
// sdk_conversion_errors.h, so this library does not link the SDK.)
ConversionError from_nd_shape_error(const ast::NdShapeError& e);
// An integer remainder by zero of constant folding as DivideByZero.
ConversionError from_remainder_by_zero(const ast::RemainderByZero& e);

// The symbol of a comparison operator as written in a model: "==", "<=", ...
std::string_view comparison_op_symbol(ast::ComparisonOp op);

}  // namespace corvane::typing
