// The SDK's coefficient errors and the array layers' shape errors as
// ConversionError values, with their messages and codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/nd_array.h"
#include "corvane_typing/sdk_conversion_errors.h"

namespace corvane::typing {
namespace sdk_conversion_test {

TEST(SdkConversionErrors, CoefficientErrors) {
  // The ending shared by all the coefficient messages, kept apart so that the cases differ only in
  // their reason.
  const std::string rest =
      ".\n\nThe instance format stores each coefficient as a finite, non-zero number.\n\nPossible fix: look for NaN "
      "or infinite values in the instance data, and for constant parts of the model's expressions that evaluate to "
      "NaN, infinity, or exactly zero.";
  const std::vector<std::pair<zelqa::CoefficientError, std::string>> cases = {
      {zelqa::CoefficientError::Zero, "the coefficient is zero"},
      {zelqa::CoefficientError::Infinite, "the coefficient is infinite"},
      {zelqa::CoefficientError::NaN, "the coefficient is NaN"},
  };
  for (const auto& [failure, text] : cases) {
    // Whatever the reason, the result is the same kind with the same code; only the text in the
    // middle of the message tells the three failures apart.
    const ConversionError e = from_coefficient_error(failure);
    EXPECT_EQ(e.kind(), ConversionErrorKind::ZelqaCoefficientError);
    EXPECT_EQ(e.message(), "Invalid coefficient for the ZELQA instance: " + text + rest);
    EXPECT_EQ(e.code().text(), "E-TE0509");
    EXPECT_EQ(e.exception_kind(), ExceptionKind::ValueError);
  }
  // A coefficient check of the SDK itself feeds the same conversion.
  auto checked = zelqa::Coefficient::try_from(0.0);
  // Zero is refused even though it is finite. The ASSERT comes first because `error()` is only
  // meaningful on a failed result.
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(from_coefficient_error(checked.error()).message(), "Invalid coefficient for the ZELQA instance: the coefficient is zero" + rest);
}

TEST(SdkConversionErrors, ShapeErrors) {
  const std::string tail = ".\n\nPossible fix: ensure the data matches the declared shape.";
  struct Case {
    std::string rendered;
    std::string text;
  };
  // From the form `ShapeError/<kind>: <description>` only the description is kept. In the overflow
  // case the cut falls after `Overflow: `, so the second colon stays part of the text. Without the
  // separator nothing is removed, not even the prefix, and an empty text leaves the message with
  // an empty reason.
  const std::vector<Case> cases = {
      {"ShapeError/IncompatibleShape: incompatible shapes", "incompatible shapes"},
      {"ShapeError/Unsupported: unsupported operation", "unsupported operation"},
      // Only the first ": " after the prefix separates kind and description.
      {"ShapeError/Overflow: arithmetic overflow: at axis 1", "arithmetic overflow: at axis 1"},
      // Any other form is kept whole.
      {"ShapeError/no separator", "ShapeError/no separator"},
      {"incompatible memory layout", "incompatible memory layout"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const ConversionError e = shape_error_to_conversion_error(c.rendered);
    EXPECT_EQ(e.kind(), ConversionErrorKind::ShapeError);
    EXPECT_EQ(e.message(), "Invalid array shape while constructing an array: " + c.text + tail) << c.rendered;
  }
  // A 2 by 2 shape needs four elements and only three are given, so the array layer itself
  // produces the error.
  auto array = ast::NdArray<int>::from_shape_vec({2, 2}, {1, 2, 3});
  ASSERT_FALSE(array.ok());
  const ConversionError e = from_nd_shape_error(array.error());
  EXPECT_EQ(e.kind(), ConversionErrorKind::ShapeError);
  // The expected text is built from the array's own message, so this checks that it is passed on
  // unchanged without fixing its wording here.
  EXPECT_EQ(e.message(), "Invalid array shape while constructing an array: " + array.error().message + tail);
  EXPECT_EQ(e.code().text(), "E-TE0503");
  // Unlike the coefficient errors above, which raise `ValueError`, a shape error raises
  // `TypeError`, the default class of its enumeration in the code table.
  EXPECT_EQ(e.exception_kind(), ExceptionKind::TypeError);
}

}  // namespace sdk_conversion_test
}  // namespace corvane::typing
