// ConversionError: kinds, numbers, classes, titles and messages.
#include "corvane_typing/conversion_error.h"

#include <fmt/format.h>

#include <array>

#include "corvane_ast/nd_array.h"
#include "corvane_ast/number_arithmetic.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::typing {

namespace {

// The views point at string literals, so what conversion_error_kind_name and title hand out stays
// valid for the whole run.
struct KindInfo {
  std::string_view name;
  ExceptionKind exception;
  std::string_view title;
};

// Rows stand in the order of ConversionErrorKind, because info indexes by the kind's number:
// InvalidConstraintSense is 4, so it reads the fifth row, the only ModelingError, and its code is
// TE 504. Surplus rows do not compile, but a missing one would leave an empty row at the end, so a
// new kind needs its row and a new count together.
constexpr std::array<KindInfo, kConversionErrorKindCount> kKinds = {{
    {"CouldNotConvertValue", ExceptionKind::TypeError, "Could not convert value"},
    {"ValueOutOfRange", ExceptionKind::ValueError, "Value out of range"},
    {"JaggedArrayDepthUndetermined", ExceptionKind::ValueError, "Jagged array depth undetermined"},
    {"ShapeError", ExceptionKind::TypeError, "Invalid array shape"},
    {"InvalidConstraintSense", ExceptionKind::ModelingError, "Invalid comparison operator for a constraint"},
    {"UnsupportedComparisonOperatorOnCategoryLabel", ExceptionKind::TypeError,
     "Ordering comparison on category labels"},
    {"CategoryLabelCannotBeConstrained", ExceptionKind::TypeError, "Category label used in a constraint"},
    {"InvalidLogicalOperationInvolvingDecisionVariable", ExceptionKind::TypeError, "Non-scalar comparison operand"},
    {"DivideByZero", ExceptionKind::ValueError, "Division by zero"},
    {"ZelqaCoefficientError", ExceptionKind::ValueError, "Invalid ZELQA coefficient"},
}};

const KindInfo& info(ConversionErrorKind k) {
  auto index = static_cast<std::size_t>(k);
  // The kind comes from a cast, so it is checked before the read. A variant left without a value
  // has the index variant_npos, which narrows to 255 in kind() and ends here instead of reading
  // past the table.
  if (index >= kKinds.size()) throw InternalError("conversion error kind out of range");
  return kKinds[index];
}

}  // namespace

std::string_view conversion_error_kind_name(ConversionErrorKind k) { return info(k).name; }

std::string_view comparison_op_symbol(ast::ComparisonOp op) {
  // Entries follow the numbering of ast::ComparisonOp; reordering either one alone would put the
  // wrong operator into messages.
  static constexpr std::array<std::string_view, 6> kSymbols = {"==", "!=", "<=", ">=", "<", ">"};
  auto index = static_cast<std::size_t>(op);
  if (index >= kSymbols.size()) throw InternalError("comparison operator out of range");
  return kSymbols[index];
}

// The kind is derived from the variant's index on each call, so class and title cannot disagree
// with the stored alternative.
ExceptionKind ConversionError::exception_kind() const { return info(kind()).exception; }
std::string_view ConversionError::title() const { return info(kind()).title; }

std::string ConversionError::message() const {
  // Every alternative has its own branch and there is no fallback, so a new variant does not
  // compile until it has a message. DivideByZero carries only the dividend: an lhs of "7" gives
  // "Division by zero: `7 / 0`".
  return std::visit(
      Overloaded{
          [](const conv::CouldNotConvertValue& c) {
            return fmt::format("Could not convert value from {} to {}", c.from, c.to);
          },
          [](const conv::ValueOutOfRange& r) {
            return fmt::format("Value `{}` is out of the valid range: {}", r.value, r.range);
          },
          [](const conv::JaggedArrayDepthUndetermined&) {
            // Wrapped in std::string because std::visit needs one return type from all branches,
            // and the fmt::format branches return std::string.
            return std::string(
                "Could not determine the depth of the jagged array.\n\nPossible fix: ensure all sub-arrays have a "
                "consistent nesting depth.");
          },
          [](const conv::ShapeError& s) {
            // The text is set between a colon and a full stop, so it should be a fragment such as
            // "incompatible shapes", without closing punctuation of its own.
            return fmt::format(
                "Invalid array shape while constructing an array: {}.\n\nPossible fix: ensure the data matches the "
                "declared shape.",
                s.text);
          },
          [](const conv::InvalidConstraintSense& s) {
            // The operator is stored as an enumerator and turned into its symbol only here, so an
            // out-of-range one makes message() throw InternalError.
            return fmt::format(
                "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `{}`",
                comparison_op_symbol(s.op));
          },
          [](const conv::UnsupportedComparisonOperatorOnCategoryLabel& c) {
            return fmt::format(
                "The comparison operator `{}` is not supported for category-label values.\n\nOnly `==` and `!=` "
                "are allowed.",
                comparison_op_symbol(c.op));
          },
          [](const conv::CategoryLabelCannotBeConstrained& c) {
            return fmt::format("The category label `{}` cannot be used in a constraint", c.name);
          },
          // Only the left operand is shown: callers that report one faulty
          // operand put it on both sides.
          [](const conv::InvalidLogicalOperationInvolvingDecisionVariable& c) {
            return fmt::format(
                "Invalid comparison involving an operand of type `{}`.\n\nComparison operands in this position "
                "must be scalar values.",
                c.lhs);
          },
          [](const conv::DivideByZero& d) { return fmt::format("Division by zero: `{} / 0`", d.lhs); },
          [](const conv::ZelqaCoefficientError& z) {
            // As with ShapeError, the text completes a sentence: "the coefficient is zero" reads
            // on after the colon and gets its full stop from the format.
            return fmt::format(
                "Invalid coefficient for the ZELQA instance: {}.\n\nThe instance format stores each coefficient as a "
                "finite, non-zero number.\n\nPossible fix: look for NaN or infinite values in the instance data, and "
                "for constant parts of the model's expressions that evaluate to NaN, infinity, or exactly zero.",
                z.text);
          },
      },
      v);
}

// Only the description is carried over, and it becomes the text that message() embeds.
ConversionError from_nd_shape_error(const ast::NdShapeError& e) { return ConversionError::shape_error(e.message); }

// The dividend goes in as lhs; the divisor needs no field because the message writes it as 0.
ConversionError from_remainder_by_zero(const ast::RemainderByZero& e) { return ConversionError::divide_by_zero(e.lhs); }

}  // namespace corvane::typing
