// The integer sort's primitives, through resolution and the backend copy:
// overflow and the other cases without a value, the truncating division,
// shifts, comparisons in both forms, the texts, and the encoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sarvik/tests/sort_eval.h"

namespace {

using I = std::int64_t;
using sarvik::Unit;
using sarvik::Value;
using sort_eval::eval;
using sort_test_host::SortTestHost;

constexpr I kMin = std::numeric_limits<I>::min();
constexpr I kMax = std::numeric_limits<I>::max();

struct IntCase {
  const char* op;
  std::vector<I> args;
  std::optional<I> expected;  // none: the call yields no value
};

// Takes its arity from `args`, so unary and binary primitives share one table, which eval cannot
// offer because its argument count is fixed at compile time. The name list has one entry more than
// the arguments, for the result, and each sort is i64.
std::optional<I> eval_ints(SortTestHost& host, const char* op, const std::vector<I>& args) {
  std::vector<std::string> names(args.size() + 1, "i64");
  std::vector<Value> values;
  for (I a : args) values.push_back(sort_eval::box(host, a));
  std::optional<Value> v = sort_eval::call(host, op, names, values);
  if (!v) return std::nullopt;
  return sort_eval::unbox<I>(host, *v);
}

TEST(SortI64, IntegerValuedPrimitives) {
  SortTestHost host;
  // The products meet the limits from both sides: 2^62 * 2 is one past kMax and has no value,
  // while -2^62 * 2 is exactly kMin and does. kMin has no positive counterpart, so its "abs" and
  // its division by -1 have none. Division truncates toward zero, -7 / 2 = -3, which leaves the
  // remainder -1. Shift counts run from 0 to 63, and reaching the sign bit is no overflow: 3 << 62
  // sets the two top bits and reads as -2^62. "log2" rounds down, so 1023 gives 9.
  const IntCase cases[] = {
      {"+", {kMax, 1}, std::nullopt},
      {"+", {-5, 3}, -2},
      {"-", {kMin, 1}, std::nullopt},
      {"-", {3, 5}, -2},
      {"*", {I{1} << 62, 2}, std::nullopt},
      {"*", {-(I{1} << 62), 2}, kMin},
      {"*", {kMin, -1}, std::nullopt},
      {"/", {5, 0}, std::nullopt},
      {"/", {kMin, -1}, std::nullopt},
      {"/", {-7, 2}, -3},
      {"/", {kMin, 1}, kMin},
      {"%", {5, 0}, std::nullopt},
      {"%", {kMin, -1}, std::nullopt},
      {"%", {-7, 2}, -1},
      {"%", {7, -3}, 1},
      {"%", {-7, 3}, -1},
      {"&", {-1, 6}, 6},
      {"|", {4, 1}, 5},
      {"^", {5, 3}, 6},
      {"<<", {1, 63}, kMin},
      {"<<", {3, 62}, -(I{1} << 62)},
      {"<<", {5, 0}, 5},
      {"<<", {1, 64}, std::nullopt},
      {"<<", {1, -1}, std::nullopt},
      {">>", {-8, 1}, -4},
      {">>", {-1, 63}, -1},
      {">>", {8, 64}, std::nullopt},
      {">>", {8, -1}, std::nullopt},
      {"not-i64", {0}, -1},
      {"not-i64", {kMin}, kMax},
      {"log2", {1}, 0},
      {"log2", {1023}, 9},
      {"log2", {1024}, 10},
      {"log2", {kMax}, 62},
      {"log2", {0}, std::nullopt},
      {"log2", {-4}, std::nullopt},
      {"abs", {kMin}, std::nullopt},
      {"abs", {-3}, 3},
      {"min", {3, -5}, -5},
      {"max", {3, -5}, 3},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(eval_ints(host, c.op, c.args), c.expected) << c.op << " " << ::testing::PrintToString(c.args);
  }
}

TEST(SortI64, ComparisonsInBothForms) {
  SortTestHost host;
  struct Case {
    const char* op;
    I a, b;
    bool holds;
  };
  const Case cases[] = {
      {"<", 1, 2, true},   {"<", 2, 1, false},  {"<", 2, 2, false}, {">", 3, 2, true},  {">", 2, 2, false},
      {"<=", 2, 2, true},  {"<=", 3, 2, false}, {">=", 2, 2, true}, {">=", 1, 2, false}, {"<", kMin, -1, true},
  };
  for (const Case& c : cases) {
    // The unit form answers by having a value or not, so a false comparison yields none.
    EXPECT_EQ(eval<Unit>(host, c.op, c.a, c.b).has_value(), c.holds) << c.op << " " << c.a << " " << c.b;
    // The boolean form of the same comparison always has a value.
    EXPECT_EQ(eval<bool>(host, std::string("bool-") + c.op, c.a, c.b), std::optional<bool>(c.holds)) << c.op;
  }
  EXPECT_EQ(eval<bool>(host, "bool-=", I{3}, I{3}), std::optional<bool>(true));
  EXPECT_EQ(eval<bool>(host, "bool-=", I{-3}, I{3}), std::optional<bool>(false));
  // The unit result is the Value 0, the booleans 0 and 1.
  EXPECT_EQ(sort_eval::call(host, "<", {"i64", "i64", "Unit"}, {Value(1), Value(2)}), std::optional<Value>(Value(0)));
  // Small non-negative integers are their own Values, so Value(1) and Value(2) can be passed
  // without boxing.
  EXPECT_EQ(sort_eval::call(host, "bool-<", {"i64", "i64", "bool"}, {Value(1), Value(2)}),
            std::optional<Value>(Value(1)));
}

TEST(SortI64, Texts) {
  SortTestHost host;
  EXPECT_EQ(eval<std::string>(host, "to-string", I{-42}), "-42");
  EXPECT_EQ(eval<std::string>(host, "to-string", I{0}), "0");
  // The magnitude of kMin does not fit in I, so a conversion that negates first would fail here.
  EXPECT_EQ(eval<std::string>(host, "to-string", kMin), "-9223372036854775808");
  struct Case {
    const char* text;
    const char* pattern;
    I count;
  };
  // Matches do not overlap: "aaaa" holds "aa" twice, not three times. An empty pattern matches at
  // each character boundary, both ends included, so "abc" gives 4, and the single two-byte
  // character gives 2 rather than 3.
  const Case cases[] = {
      {"aaaa", "aa", 2}, {"abc", "", 4}, {"", "", 1}, {"", "a", 0}, {"\xC3\xA9", "", 2}, {"abab", "b", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval<I>(host, "count-matches", std::string(c.text), std::string(c.pattern)), std::optional<I>(c.count))
        << c.text << " / " << c.pattern;
  }
}

TEST(SortI64, SmallIntegersAreInlineAndOthersInternedOnce) {
  SortTestHost host;
  // 2^31 - 1 is the largest integer whose Value is the number itself. 2^31 and -1 need the top
  // bit, which in a Value marks an interned integer.
  EXPECT_EQ(sort_eval::box(host, I{2147483647}), Value(2147483647));
  const Value big = sort_eval::box(host, I{2147483648});
  const Value minus_one = sort_eval::box(host, I{-1});
  EXPECT_NE(big.raw() & 0x80000000u, 0u);
  EXPECT_NE(minus_one.raw() & 0x80000000u, 0u);
  EXPECT_EQ(sort_eval::box(host, I{-1}), minus_one);
  // A sum computed in two ways is one Value.
  EXPECT_EQ(sort_eval::call(host, "-", {"i64", "i64", "i64"}, {Value(0), Value(1)}), std::optional<Value>(minus_one));
}

TEST(SortI64, AFixedPrimitiveChecksItsArgumentCount) {
  SortTestHost host;
  const sarvik::PrimitiveEntry& plus = sort_eval::resolve(host, "+", {"i64", "i64", "i64"});
  sarvik::ExecutionState state(host.db());
  const Value one[] = {Value(1)};
  try {
    // The entry was resolved for two arguments and gets one. Calling apply directly puts the
    // primitive's own check to the test.
    plus.primitive->apply(state, one);
    // Reached only when apply returns normally, so a missing check fails the test instead of
    // passing unnoticed.
    FAIL() << "no error";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "wrong number of arguments");
  }
}

}  // namespace
