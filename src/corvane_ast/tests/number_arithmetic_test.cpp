// Number::apply_unary and Number::apply_binary: result kinds per operator,
// wrapping, saturation, NaN handling and the integer remainder by zero.
#include "corvane_ast/number_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane::ast {
namespace number_arithmetic_test {

// The negative range is one longer than the positive, so -kMin does not fit in 64 bits; that is
// why the tables below expect Neg, Abs and a product with -1 to give kMin back.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Same kind and the same value; NaN matches NaN, and the sign of a zero
// counts.
::testing::AssertionResult same(const Number& got, const Number& want) {
  // The kinds are compared first because std::get below throws on the wrong alternative. An
  // integer 3 and a float 3.0 count as different, so the tables check a result's kind along with
  // its value.
  if (got.is_integer() != want.is_integer())
    return ::testing::AssertionFailure() << "kinds differ (integer: " << got.is_integer() << ")";
  if (got.is_integer()) {
    if (std::get<std::int64_t>(got.value()) == std::get<std::int64_t>(want.value()))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::get<std::int64_t>(got.value());
  }
  const double g = std::get<double>(got.value());
  const double w = std::get<double>(want.value());
  // NaN is unequal to itself, so two NaNs need their own test. There is no tolerance: expected
  // floats must be exact.
  if ((std::isnan(g) && std::isnan(w)) || (g == w && std::signbit(g) == std::signbit(w)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << g;
}

TEST(NumberArithmetic, Unary) {
  struct Case {
    Number operand;
    UnaryNumericOp op;
    Number expected;
  };
  // The literal picks the kind: 3 is an integer and 3.0 a float, so the Sqrt row with 2.0 also
  // demands a float result. No double holds kMax, which is 2^63 - 1; 2^63 is the smallest double
  // that has to saturate, while -2^63 is kMin exactly.
  const Case cases[] = {
      {kMin, UnaryNumericOp::Neg, kMin},             // wraps to itself
      {kMin, UnaryNumericOp::Abs, kMin},
      {-5, UnaryNumericOp::Abs, 5},
      {3, UnaryNumericOp::Neg, -3},
      {0.0, UnaryNumericOp::Neg, -0.0},              // the sign bit flips
      {-0.0, UnaryNumericOp::Abs, 0.0},
      {2.5, UnaryNumericOp::Ceil, 3},                // a float gives an integer
      {-2.5, UnaryNumericOp::Floor, -3},
      {kNaN, UnaryNumericOp::Ceil, 0},
      {1e300, UnaryNumericOp::Floor, kMax},          // saturates
      {-1e300, UnaryNumericOp::Ceil, kMin},
      {9223372036854775808.0, UnaryNumericOp::Floor, kMax},  // exactly 2^63
      {-9223372036854775808.0, UnaryNumericOp::Floor, kMin},
      {7, UnaryNumericOp::Ceil, 7},                  // an integer stays itself
      {4, UnaryNumericOp::Sqrt, 2.0},
      {1, UnaryNumericOp::Atanh, kInf},
      {-1, UnaryNumericOp::Atanh, -kInf},
      {2, UnaryNumericOp::Atanh, kNaN},
      {0, UnaryNumericOp::Exp, 1.0},
      {8, UnaryNumericOp::Log2, 3.0},
      {1000, UnaryNumericOp::Log10, 3.0},
      {-1.0, UnaryNumericOp::Sqrt, kNaN},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same(Number::apply_unary(c.operand, c.op), c.expected))
        << kUnaryNumericOpNames[static_cast<int>(c.op)] << " of " << c.operand.as_double();
  }
}

TEST(NumberArithmetic, Binary) {
  struct Case {
    Number lhs;
    BinaryNumericOp op;
    Number rhs;
    Number expected;
  };
  // 3^41 is 36472996377170786403, and taking away 2 * 2^64 leaves the listed negative value.
  // 2^4294967296 overflows a double, so that row expects infinity, where wrapping in 64 bits would
  // end at 0. kMin Rem -1 must give 0 although the built-in % is undefined there, its quotient
  // 2^63 being out of range. Mixed operands give a float even when the integer one wins: 2 Min 3.0
  // is 2.0.
  const Case cases[] = {
      {6, BinaryNumericOp::Div, 3, 2.0},             // integer division gives a float
      {7, BinaryNumericOp::Div, 2, 3.5},
      {1, BinaryNumericOp::Div, 0, kInf},
      {2, BinaryNumericOp::Pow, 10, 1024},
      {2, BinaryNumericOp::Pow, -1, 0.5},
      {0, BinaryNumericOp::Pow, 0, 1},
      {3, BinaryNumericOp::Pow, 41, std::int64_t(-420491770248316829)},  // wraps in 64 bits
      {2, BinaryNumericOp::Pow, 4294967296, std::pow(2.0, 4294967296.0)},  // beyond 2^32 - 1: float
      {kMax, BinaryNumericOp::Add, 1, kMin},
      {kMin, BinaryNumericOp::Sub, 1, kMax},
      {kMin, BinaryNumericOp::Mul, -1, kMin},
      {-7, BinaryNumericOp::Rem, 2, -1},
      {7, BinaryNumericOp::Rem, -2, 1},
      {kMin, BinaryNumericOp::Rem, -1, 0},
      {7.5, BinaryNumericOp::Rem, 2, 1.5},
      {7.0, BinaryNumericOp::Rem, 0, kNaN},          // fmod by zero is NaN, no failure
      {1, BinaryNumericOp::Min, kNaN, 1.0},          // Min passes over NaN
      {kNaN, BinaryNumericOp::Min, 1, 1.0},
      {1, BinaryNumericOp::Max, kNaN, kNaN},         // Max does not
      {2, BinaryNumericOp::Min, 3, 2},
      {2, BinaryNumericOp::Min, 3.0, 2.0},
      {3, BinaryNumericOp::Max, 2, 3},
      {0.0, BinaryNumericOp::Min, -0.0, 0.0},        // equal operands: Min keeps the left
      {0.0, BinaryNumericOp::Max, -0.0, -0.0},       // Max the right
      {1, BinaryNumericOp::Add, 0.5, 1.5},
  };
  for (const auto& c : cases) {
    auto r = Number::apply_binary(c.lhs, c.op, c.rhs);
    // ASSERT leaves the test at the first failed row, so value() is read only from a successful
    // result.
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(same(r.value(), c.expected))
        << c.lhs.as_double() << " " << kBinaryNumericOpNames[static_cast<int>(c.op)] << " " << c.rhs.as_double();
  }
}

TEST(NumberArithmetic, IntegerRemainderByZeroFails) {
  // The explicit int64_t elements give the braced list the single type that the loop needs for
  // deduction. A zero dividend fails like the others.
  for (std::int64_t lhs : {std::int64_t{7}, kMin, std::int64_t{0}}) {
    auto r = Number::apply_binary(lhs, BinaryNumericOp::Rem, 0);
    ASSERT_FALSE(r.ok());
    // The error carries the dividend as decimal text, "7" in the first round.
    EXPECT_EQ(r.error().lhs, std::to_string(lhs));
  }
}

}  // namespace number_arithmetic_test
}  // namespace corvane::ast
