// The integer remainder by zero of constant folding reaches users as the
// conversion error DivideByZero.
#include <gtest/gtest.h>

#include "corvane_ast/number_arithmetic.h"
#include "corvane_typing/conversion_error.h"

namespace corvane {
namespace remainder_error_test {

TEST(RemainderByZero, IsTheDivideByZeroConversionError) {
  auto r = ast::Number::apply_binary(7, ast::BinaryNumericOp::Rem, 0);
  ASSERT_FALSE(r.ok());
  auto e = typing::from_remainder_by_zero(r.error());
  EXPECT_EQ(e.kind(), typing::ConversionErrorKind::DivideByZero);
  EXPECT_EQ(e.message(), "Division by zero: `7 / 0`");
  EXPECT_EQ(e.code().text(), "E-TE0508");
}

}  // namespace remainder_error_test
}  // namespace corvane
