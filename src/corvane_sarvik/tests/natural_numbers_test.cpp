// Naturals read back from expression nodes: exact conversions, the texts
// of the floats that are no naturals, and the first failure of a sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "corvane_sarvik/natural_numbers.h"

namespace corvane::sarvik_conversion {
namespace natural_numbers_test {

using Expr = sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>;

// Wraps a float in the only kind of node that natural_from_expr reads as a number.
Expr scalar(double x) { return Expr::make(sarvik_ast::expr::Scalar{x}); }

TEST(NaturalNumbers, FloatsThatAreNaturalsConvertExactly) {
  EXPECT_EQ(natural_from_expr(scalar(3.0)).value(), 3u);
  // Negative zero counts as zero; its sign is no reason for refusal.
  EXPECT_EQ(natural_from_expr(scalar(-0.0)).value(), 0u);
  // This is 2^64 - 2048, the largest double below 2^64, so the upper bound is tested from just
  // inside.
  EXPECT_EQ(natural_from_f64(18446744073709549568.0).value(), 18446744073709549568u);
}

TEST(NaturalNumbers, OtherFloatsAreTypeMismatches) {
  struct Case {
    double x;
    const char* expected;
    const char* actual;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The range wording is kept for finite whole numbers that are too large, beginning with 2^64
  // itself. Infinity gets the general wording, as do fractions, negative numbers and NaN.
  const Case cases[] = {
      {2.5, "natural number literal", "2.5"},
      {-1.0, "natural number literal", "-1"},
      {std::nan(""), "natural number literal", "NaN"},
      {inf, "natural number literal", "inf"},
      {-inf, "natural number literal", "-inf"},
      {18446744073709551616.0, "natural number literal within usize range", "18446744073709551616"},
      {1e20, "natural number literal within usize range", "100000000000000000000"},
  };
  for (const Case& c : cases) {
    auto result = natural_from_expr(scalar(c.x));
    ASSERT_FALSE(result.ok()) << c.actual;
    EXPECT_EQ(result.error(), SarvikConversionError::type_mismatch(c.expected, c.actual));
  }
}

TEST(NaturalNumbers, ANodeThatIsNoScalarIsAnUnexpectedTerm) {
  const Expr text = Expr::make(sarvik_ast::expr::Str{"a"});
  auto result = natural_from_expr(text);
  ASSERT_FALSE(result.ok());
  // A node of another kind is reported by its debug text and with a different error kind from that
  // of a bad float.
  EXPECT_EQ(result.error(), SarvikConversionError::unexpected_term("Scalar", ast::debug(text)));
}

TEST(NaturalNumbers, ASequenceStopsAtItsFirstFailure) {
  EXPECT_EQ(naturals_from_exprs<sarvik_ast::AnalysisUniverse>({scalar(1), scalar(4)}).value(),
            (std::vector<std::size_t>{1, 4}));
  // Both 2.5 and -3 are unacceptable, but only 2.5, the earlier one, is reported.
  auto result = naturals_from_exprs<sarvik_ast::AnalysisUniverse>({scalar(1), scalar(2.5), scalar(-3)});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), SarvikConversionError::type_mismatch("natural number literal", "2.5"));
}

}  // namespace natural_numbers_test
}  // namespace corvane::sarvik_conversion
