// The float sort's primitives: IEEE arithmetic with NaN and the infinities
// as values, the total order of the comparisons, "min" and "max", the
// conversions and the debug text, and the interning of zeros and NaNs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "sarvik/tests/sort_eval.h"
#include "support/print_quote.h"

namespace {

using F = sarvik::OrderedDouble;
using I = std::int64_t;
using sarvik::Unit;
using sarvik::Value;
using sort_eval::eval;
using sort_test_host::SortTestHost;

const double inf = std::numeric_limits<double>::infinity();
// NaN is unequal to itself under the built-in comparison, so the tests compare texts or interned
// Values rather than doubles.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The text of a result, so that NaN and the sign of a zero compare too.
std::string text(const std::optional<F>& r) {
  // Keeps a call without a value apart from one that returns NaN: 1.0 / 0.0 is "none", inf - inf
  // is "NaN".
  if (!r) return "none";
  return corvane::format_float_debug(r->value());
}

TEST(SortF64, Arithmetic) {
  SortTestHost host;
  struct Case {
    const char* op;
    double a, b;
    const char* expected;
  };
  // Division and remainder by a zero of either sign have no value, yet 0.0 ^ -1.0 is inf. The
  // remainder takes the sign of the dividend: -7.5 is -3 * 2.0 - 1.5, hence -1.5. NaN counts as
  // the greatest number, so "min" passes over it and "max" returns it, on whichever side it
  // stands.
  const Case cases[] = {
      {"+", 0.1, 0.2, "0.30000000000000004"},
      {"*", 1e308, 10.0, "inf"},
      {"-", inf, inf, "NaN"},
      {"/", 1.0, 0.0, "none"},
      {"/", 1.0, -0.0, "none"},
      {"/", 0.0, 0.0, "none"},
      {"/", 1.0, nan, "NaN"},
      {"/", 1.0, inf, "0.0"},
      {"%", 5.0, 0.0, "none"},
      {"%", 7.5, 2.0, "1.5"},
      {"%", -7.5, 2.0, "-1.5"},
      {"%", 7.5, -2.0, "1.5"},
      {"%", 5.0, inf, "5.0"},
      {"^", 2.0, 10.0, "1024.0"},
      {"^", 4.0, 0.5, "2.0"},
      {"^", -8.0, 0.5, "NaN"},
      {"^", 0.0, -1.0, "inf"},
      {"^", nan, 0.0, "1.0"},
      {"^", 2.0, 1e308, "inf"},
      {"min", 1.0, nan, "1.0"},
      {"min", nan, 1.0, "1.0"},
      {"min", 3.0, -5.0, "-5.0"},
      {"max", 1.0, nan, "NaN"},
      {"max", nan, 1.0, "NaN"},
  };
  for (const Case& c : cases) {
    // The wrapping in F selects the primitive, since eval derives the sort names from the C++
    // argument types.
    EXPECT_EQ(text(eval<F>(host, c.op, F(c.a), F(c.b))), c.expected) << c.op << " " << c.a << " " << c.b;
  }
  EXPECT_EQ(text(eval<F>(host, "neg", F(2.0))), "-2.0");
  EXPECT_EQ(text(eval<F>(host, "abs", F(-3.5))), "3.5");
  EXPECT_EQ(text(eval<F>(host, "abs", F(-inf))), "inf");
}

TEST(SortF64, ComparisonsFollowTheTotalOrder) {
  SortTestHost host;
  struct Case {
    const char* op;
    double a, b;
    bool holds;
  };
  // NaN equals itself and lies above inf, so NaN <= NaN holds while NaN > NaN does not. The two
  // zeros are equal: "<" fails between them, "<=" and ">=" hold.
  const Case cases[] = {
      {"<", 1.0, 2.0, true},  {"<", 2.0, 1.0, false}, {"<", 1.0, 1.0, false}, {"<", 1.0, nan, true},
      {"<", nan, 1.0, false}, {">", nan, nan, false}, {">", nan, 1.0, true},  {">", nan, inf, true},
      {"<=", nan, nan, true}, {"<", -0.0, 0.0, false}, {"<=", -0.0, 0.0, true}, {">=", 0.0, -0.0, true},
      {">=", 1.0, nan, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval<Unit>(host, c.op, F(c.a), F(c.b)).has_value(), c.holds) << c.op << " " << c.a << " " << c.b;
  }
}

TEST(SortF64, Conversions) {
  SortTestHost host;
  // 2^53 + 1 has no double of its own. It lies halfway between 9007199254740992 and
  // 9007199254740994, and the tie goes to the even significand, the lower one.
  EXPECT_EQ(text(eval<F>(host, "to-f64", I{9007199254740993})), "9007199254740992.0");
  EXPECT_EQ(text(eval<F>(host, "to-f64", I{-1})), "-1.0");
  struct Case {
    double a;
    I expected;
  };
  // Fractions are cut toward zero, values out of range stop at the nearest limit, and NaN gives 0.
  // 9223372036854774784 is 2^63 - 1024, the largest double below 2^63, so it must convert exactly
  // instead of being clamped.
  const Case to_i64[] = {{2.9, 2},
                         {-2.9, -2},
                         {1e19, std::numeric_limits<I>::max()},
                         {inf, std::numeric_limits<I>::max()},
                         {-1e19, std::numeric_limits<I>::min()},
                         {-inf, std::numeric_limits<I>::min()},
                         {nan, 0},
                         {9223372036854774784.0, 9223372036854774784},
                         {-9223372036854775808.0, std::numeric_limits<I>::min()}};
  for (const Case& c : to_i64) EXPECT_EQ(eval<I>(host, "to-i64", F(c.a)), std::optional<I>(c.expected)) << c.a;
  struct Text {
    double a;
    const char* expected;
  };
  // The text changes to an exponent at 1e16 and below 1e-4, so the cases sit on both sides of each
  // border: 9999999999999998.0 and 0.0001 are still written out.
  const Text texts[] = {{1.0, "1.0"},         {0.1, "0.1"},       {1e16, "1e16"},
                        {9999999999999998.0, "9999999999999998.0"},
                        {0.0001, "0.0001"},   {0.00001, "1e-5"},  {-2.5, "-2.5"},
                        {nan, "NaN"},         {-inf, "-inf"},     {inf, "inf"},
                        {1.2345678901234568e17, "1.2345678901234568e17"}};
  for (const Text& t : texts) {
    EXPECT_EQ(eval<std::string>(host, "to-string", F(t.a)), std::optional<std::string>(t.expected)) << t.a;
  }
}

TEST(SortF64, ZerosAndNaNsAreOneValueEach) {
  SortTestHost host;
  const Value zero = sort_eval::box(host, F(0.0));
  EXPECT_EQ(sort_eval::box(host, F(-0.0)), zero);
  EXPECT_FALSE(std::signbit(sort_eval::unbox<F>(host, zero).value()));
  // Negating 0.0 computes -0.0, which is interned as the zero already stored.
  EXPECT_EQ(sort_eval::call(host, "neg", {"f64", "f64"}, {zero}), std::optional<Value>(zero));
  const Value one_nan = sort_eval::box(host, F(nan));
  EXPECT_EQ(sort_eval::box(host, F(-std::nan("7"))), one_nan);
  // A fresh registry that sees -0.0 first keeps it.
  SortTestHost other;
  const Value negative_zero = sort_eval::box(other, F(-0.0));
  EXPECT_EQ(sort_eval::box(other, F(0.0)), negative_zero);
  // The argument is 0.0, but boxing it finds the Value that -0.0 created, so the primitive reads
  // the stored negative sign.
  EXPECT_EQ(eval<std::string>(other, "to-string", F(0.0)), "-0.0");
}

}  // namespace
