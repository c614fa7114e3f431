// ConversionError: the ten messages, numbers, codes, classes and debug forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/debug_forms.h"

namespace corvane::typing {
namespace conversion_error_test {

// The position of a row is part of the test: row k must have number k, and the codes rise in the
// same order, so row 7 is E-TE0507. A new variant needs its row at the index equal to its number.
TEST(ConversionErrorText, TheTenMessages) {
  // The message is compared in full, including the blank line before each hint, so any rewording
  // has to be repeated here.
  struct Case {
    ConversionError error;
    const char* code;
    ExceptionKind kind;
    std::string message;
  };
  // Variants with a factory function are built through it; the others are built by wrapping the
  // variant struct directly, which also fixes the operator or label they carry.
  const std::vector<Case> cases = {
      {ConversionError::could_not_convert("Python object of type <class 'float'>", "category label value"),
       "E-TE0500", ExceptionKind::TypeError,
       "Could not convert value from Python object of type <class 'float'> to category label value"},
      {ConversionError::value_out_of_range("-1", "natural numbers"), "E-TE0501", ExceptionKind::ValueError,
       "Value `-1` is out of the valid range: natural numbers"},
      {ConversionError::jagged_depth_undetermined(), "E-TE0502", ExceptionKind::ValueError,
       "Could not determine the depth of the jagged array.\n\nPossible fix: ensure all sub-arrays have a "
       "consistent nesting depth."},
      {ConversionError::shape_error("incompatible shapes"), "E-TE0503", ExceptionKind::TypeError,
       "Invalid array shape while constructing an array: incompatible shapes.\n\nPossible fix: ensure the data "
       "matches the declared shape."},
      // The symbol stands in backquotes.
      {ConversionError{conv::InvalidConstraintSense{ast::ComparisonOp::Neq}}, "E-TE0504",
       ExceptionKind::ModelingError,
       "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `!=`"},
      {ConversionError{conv::UnsupportedComparisonOperatorOnCategoryLabel{ast::ComparisonOp::Geq}}, "E-TE0505",
       ExceptionKind::TypeError,
       "The comparison operator `>=` is not supported for category-label values.\n\nOnly `==` and `!=` are "
       "allowed."},
      {ConversionError{conv::CategoryLabelCannotBeConstrained{"Color"}}, "E-TE0506", ExceptionKind::TypeError,
       "The category label `Color` cannot be used in a constraint"},
      // The operator and the right operand are not part of the text.
      {ConversionError::invalid_logical_operation("<=", "Tensor[float; 2]", "natural"), "E-TE0507",
       ExceptionKind::TypeError,
       "Invalid comparison involving an operand of type `Tensor[float; 2]`.\n\nComparison operands in this "
       "position must be scalar values."},
      {ConversionError::divide_by_zero("x[i] + 1"), "E-TE0508", ExceptionKind::ValueError,
       "Division by zero: `x[i] + 1 / 0`"},
      {ConversionError::zelqa_coefficient("the coefficient is infinite"), "E-TE0509", ExceptionKind::ValueError,
       "Invalid coefficient for the ZELQA instance: the coefficient is infinite.\n\nThe instance format stores each "
       "coefficient as a finite, non-zero number.\n\nPossible fix: look for NaN or infinite values in the instance "
       "data, and for constant parts of the model's expressions that evaluate to NaN, infinity, or exactly zero."},
  };
  // Ties the table to the declared number of kinds: raising the count without adding a row stops
  // the test before the loop.
  ASSERT_EQ(cases.size(), kConversionErrorKindCount);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    EXPECT_EQ(c.error.number(), k);
    // The loop sets no trace, so the code is streamed into the failure text to identify the row.
    EXPECT_EQ(c.error.message(), c.message) << c.code;
    EXPECT_EQ(c.error.code().text(), c.code);
    EXPECT_EQ(c.error.exception_kind(), c.kind) << c.code;
    // None of the ten may count as an internal error; each one maps to the exception kind given in
    // its row.
    EXPECT_FALSE(c.error.is_internal());
  }
}

// Covers three layouts: a variant without data prints its bare name, a single unnamed value goes
// in parentheses, and a named field goes in braces, as in DivideByZero { lhs: "x" }. String values
// are printed with their quotes.
TEST(ConversionErrorText, DebugFormsOfTheFieldedVariants) {
  struct Case {
    ConversionError error;
    const char* debug;
  };
  const std::vector<Case> cases = {
      {ConversionError::jagged_depth_undetermined(), "JaggedArrayDepthUndetermined"},
      {ConversionError::shape_error("incompatible shapes"), "ShapeError(\"incompatible shapes\")"},
      {ConversionError::divide_by_zero("x"), "DivideByZero { lhs: \"x\" }"},
      {ConversionError::zelqa_coefficient("the coefficient is NaN"),
       "ZelqaCoefficientError(\"the coefficient is NaN\")"},
  };
  // No trace is needed here, since a mismatch prints both strings and the variant name opens the
  // expected one.
  for (const Case& c : cases) EXPECT_EQ(ast::debug(c.error), c.debug);
}

}  // namespace conversion_error_test
}  // namespace corvane::typing
