// Comparison of numbers: integers exactly, mixed via the nearest double,
// NaN above everything and equal to NaN, -0.0 equal to +0.0.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "corvane_ast/number.h"

namespace corvane::ast {
namespace number_test {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Between 2^53 and 2^54 neighbouring doubles are 2 apart, so 2^53 + 1 is the first positive
// integer with no double of its own.
constexpr std::int64_t k2p53 = std::int64_t{1} << 53;

TEST(Number, CompareNumbersTable) {
  struct Case {
    const char* what;
    Number lhs, rhs;
    // Expected results for Eql, Neq, Leq, Geq, Lt, Gt.
    bool eql, neq, leq, geq, lt, gt;
  };
  // 2^53 + 1 lies midway between 2^53 and 2^53 + 2 and rounds down to the even significand; 2^53 +
  // 3 lies midway between 2^53 + 2 and 2^53 + 4 and rounds up. Between two integers nothing is
  // rounded, so the same 2^53 + 1 is then greater than 2^53. The -kNan operand checks that the
  // sign of a NaN does not matter.
  const Case cases[] = {
      {"1 vs 1.0", 1, 1.0, true, false, true, true, false, false},
      {"NaN vs NaN", kNan, -kNan, true, false, true, true, false, false},
      {"NaN vs 5", kNan, 5, false, true, false, true, false, true},
      {"5 vs NaN", 5, kNan, false, true, true, false, true, false},
      {"NaN vs +inf", kNan, kInf, false, true, false, true, false, true},
      {"-inf vs NaN", -kInf, kNan, false, true, true, false, true, false},
      {"2^53+1 vs 2^53 as float: rounds to it", k2p53 + 1, double(k2p53), true, false, true, true, false, false},
      {"2^53+1 vs 2^53 as integers", k2p53 + 1, k2p53, false, true, false, true, false, true},
      {"2^53+3 vs 2^53+4.0: ties to even", k2p53 + 3, double(k2p53 + 4), true, false, true, true, false, false},
      {"-0.0 vs 0.0", -0.0, 0.0, true, false, true, true, false, false},
      {"-0.0 vs integer 0", -0.0, 0, true, false, true, true, false, false},
      {"int64 min vs max", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
       false, true, true, false, true, false},
      {"2.5 vs 3", 2.5, 3, false, true, true, false, true, false},
  };
  const ComparisonOp ops[] = {ComparisonOp::Eql, ComparisonOp::Neq, ComparisonOp::Leq,
                              ComparisonOp::Geq, ComparisonOp::Lt,  ComparisonOp::Gt};
  for (const Case& c : cases) {
    // The order here must match ops above, as both are read with the same i; the table of names is
    // indexed by the operator's own value instead.
    const bool expected[] = {c.eql, c.neq, c.leq, c.geq, c.lt, c.gt};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(compare_numbers(ops[i], c.lhs, c.rhs), expected[i])
          << c.what << ": " << kComparisonOpNames[static_cast<int>(ops[i])];
    }
  }
}

// NaN gets a definite place on either side, where the built-in comparison of doubles would leave
// the pair unordered.
TEST(Number, PartialCmpIsTotal) {
  EXPECT_EQ(Number::partial_cmp(kNan, kNan), Ordering::Equal);
  EXPECT_EQ(Number::partial_cmp(kNan, 0), Ordering::Greater);
  EXPECT_EQ(Number::partial_cmp(-1, kNan), Ordering::Less);
  EXPECT_EQ(Number::partial_cmp(3, 2), Ordering::Greater);
  // The argument's type fixes the kind: a whole-valued 7.0 stays a float.
  EXPECT_TRUE(Number(7).is_integer());
  EXPECT_FALSE(Number(7.0).is_integer());
}

}  // namespace number_test
}  // namespace corvane::ast
