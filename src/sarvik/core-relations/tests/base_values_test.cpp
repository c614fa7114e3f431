// The base-value registry's encodings (inline forms, interned integers,
// floats, strings), shared tables across copies, concurrent interning, and
// the big-rational and string primitives with their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/base_values/base_primitives.h"

namespace sarvik {
namespace base_values_test {

using Str = Boxed<std::string>;

// The registry of a default engine: unit, string, bool, i64, f64, big
// integer, big rational.
struct Registry {
  Database db;
  ExecutionState state{db};
  BaseValues& bv = db.base_values();
  Registry() {
    bv.register_type<Unit>();
    bv.register_type<Str>();
    bv.register_type<bool>();
    bv.register_type<std::int64_t>();
    bv.register_type<OrderedDouble>();
    bv.register_type<BigInt>();
    bv.register_type<BigRat>();
  }
  Value rat(long n, long d = 1) { return bv.get(BigRat(mpz_class(n), mpz_class(d))); }
};

TEST(BaseValues, EncodingsOfEachType) {
  Registry r;
  EXPECT_EQ(r.bv.get_ty<Unit>(), BaseValueId(0));
  EXPECT_EQ(r.bv.get_ty<Str>(), BaseValueId(1));
  EXPECT_EQ(r.bv.get_ty<BigRat>(), BaseValueId(6));
  EXPECT_EQ(r.bv.register_type<bool>(), BaseValueId(2));  // again: the same id

  // Inline integers touch no table; the others intern in order of first use.
  EXPECT_EQ(r.bv.get<std::int64_t>(2147483647), Value(2147483647u));
  EXPECT_EQ(r.bv.table<std::int64_t>().size(), 0u);
  EXPECT_EQ(r.bv.get<std::int64_t>(2147483648), Value(0x80000000u));
  EXPECT_EQ(r.bv.get<std::int64_t>(-1), Value(0x80000001u));
  EXPECT_EQ(r.bv.get<std::int64_t>(2147483648), Value(0x80000000u));
  for (std::int64_t x : {std::int64_t{0}, std::int64_t{2147483647}, std::int64_t{2147483648}, std::int64_t{-1},
                         std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_EQ(r.bv.unwrap<std::int64_t>(r.bv.get(x)), x);
    // Read through the table found once, the inline and interned forms alike.
    EXPECT_EQ(r.bv.unwrap(r.bv.get(x), r.bv.table<std::int64_t>()), x);
    // And written through it: the inline form still touches no table.
    EXPECT_EQ(r.bv.get(x, r.bv.table<std::int64_t>()), r.bv.get(x));
  }
  EXPECT_EQ(r.bv.table<std::int64_t>().size(), 3u);

  // 0 is false, unit and the first float alike; only the column tells.
  EXPECT_EQ(r.bv.get<std::int64_t>(0), Value(0));
  EXPECT_EQ(r.bv.get(false), Value(0));
  EXPECT_EQ(r.bv.get(Unit{}), Value(0));
  EXPECT_EQ(r.bv.get(OrderedDouble(-0.0)), Value(0));
  EXPECT_TRUE(r.bv.unwrap<bool>(Value(7)));
  EXPECT_FALSE(r.bv.unwrap<bool>(Value(0)));
  EXPECT_EQ(r.bv.get(true), Value(1));

  // +0.0 after -0.0 is the same value, and the first one is kept; all NaNs
  // are one value.
  EXPECT_EQ(r.bv.get(OrderedDouble(0.0)), Value(0));
  EXPECT_TRUE(std::signbit(r.bv.unwrap<OrderedDouble>(Value(0)).value()));
  const Value nan = r.bv.get(OrderedDouble(std::nan("1")));
  EXPECT_EQ(r.bv.get(OrderedDouble(-std::nan("7"))), nan);
  EXPECT_NE(nan, Value(0));

  // Equal fractions intern once.
  EXPECT_EQ(r.rat(2, 4), r.rat(1, 2));
  EXPECT_EQ(r.bv.fmt_value(r.bv.get_ty<Str>(), r.bv.get(Str("x"))), "\"x\"");

  // Strings and floats through their tables found once, after the floats
  // above took their ids in order.
  EXPECT_EQ(r.bv.unwrap(r.bv.get(Str("s")), r.bv.table<Str>()).value, "s");
  EXPECT_EQ(r.bv.unwrap(r.bv.get(OrderedDouble(2.5)), r.bv.table<OrderedDouble>()).value(), 2.5);
  // Written through them, a value met before is its first Value and a new
  // one takes the next.
  EXPECT_EQ(r.bv.get(Str("s"), r.bv.table<Str>()), r.bv.get(Str("s")));
  const Value t = r.bv.get(Str("t"), r.bv.table<Str>());
  EXPECT_EQ(t, Value(r.bv.get(Str("s")).raw() + 1));
  EXPECT_EQ(r.bv.get(Str("t")), t);
  EXPECT_EQ(r.bv.get(OrderedDouble(2.5), r.bv.table<OrderedDouble>()), r.bv.get(OrderedDouble(2.5)));
}

TEST(BaseValues, FaultsOfUnregisteredTypesAndUnknownIndexes) {
  BaseValues bv;
  bv.register_type<std::int64_t>();
  try {
    (void)bv.get(Str("a"));
    FAIL();
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "no entry found for key");
  }
  EXPECT_THROW((void)bv.unwrap<std::int64_t>(Value(0x80000005u)), corvane::InternalError);
  // Booleans need no table, registered or not.
  EXPECT_EQ(bv.get(true), Value(1));
}

TEST(BaseValues, CopiesShareValuesInternedBeforeAndAfter) {
  Registry r;
  const Value before = r.bv.get(Str("before"));
  BaseValues copy = r.bv;
  EXPECT_EQ(copy.get(Str("before")), before);
  const Value after = r.bv.get(Str("after"));
  EXPECT_EQ(copy.unwrap<Str>(after).value, "after");
  EXPECT_EQ(copy.get(Str("after")), after);
}

// 15 tasks intern the same 10^4 new strings, each in its own order: one
// index per string, and the count grows by exactly 10^4.
TEST(BaseValues, ConcurrentInterningGivesOneIndexPerString) {
  for (std::size_t threads : {1u, 15u}) {
    ScopedThreadCount count(threads);
    Registry r;
    const std::size_t n = 10000;
    const std::size_t start = r.bv.table<Str>().size();
    std::vector<Value> got(15 * n);
    parallel_for(got.size(), [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t task = i / n;
        const std::size_t k = (i % n * 7919 + task * 131) % n;
        got[task * n + k] = r.bv.get(Str("s" + std::to_string(k)));
      }
    });
    EXPECT_EQ(r.bv.table<Str>().size(), start + n);
    for (std::size_t k = 0; k < n; ++k) {
      for (std::size_t task = 1; task < 15; ++task) ASSERT_EQ(got[task * n + k], got[k]);
      ASSERT_EQ(r.bv.unwrap<Str>(got[k]).value, "s" + std::to_string(k));
    }
  }
}

struct RatCase {
  const char* what;
  std::unique_ptr<ExternalFunction> (*make)();
  std::vector<std::pair<long, long>> args;
  std::optional<std::pair<long, long>> result;
};

TEST(BaseValuePrimitives, BigRationalsExactly) {
  Registry r;
  const RatCase cases[] = {
      {"pow 2^10", big_rat_pow, {{2, 1}, {10, 1}}, {{1024, 1}}},
      {"pow negative exponent", big_rat_pow, {{2, 1}, {-2, 1}}, {{1, 4}}},
      {"pow negative base", big_rat_pow, {{-2, 3}, {3, 1}}, {{-8, 27}}},
      {"pow of a negative base to a negative odd power", big_rat_pow, {{-2, 3}, {-3, 1}}, {{-27, 8}}},
      {"pow 0^0", big_rat_pow, {{0, 1}, {0, 1}}, {{1, 1}}},
      {"pow 0^5", big_rat_pow, {{0, 1}, {5, 1}}, {{0, 1}}},
      {"pow 0^-1", big_rat_pow, {{0, 1}, {-1, 1}}, std::nullopt},
      {"pow fractional exponent", big_rat_pow, {{4, 1}, {1, 2}}, std::nullopt},
      {"pow of one to a huge power", big_rat_pow, {{-1, 1}, {std::numeric_limits<long>::max(), 1}}, {{-1, 1}}},
      {"sqrt 9/4", big_rat_sqrt, {{9, 4}}, {{3, 2}}},
      {"sqrt 2", big_rat_sqrt, {{2, 1}}, std::nullopt},
      {"sqrt 1/2", big_rat_sqrt, {{1, 2}}, std::nullopt},
      {"sqrt 0", big_rat_sqrt, {{0, 1}}, std::nullopt},
      {"sqrt -4", big_rat_sqrt, {{-4, 1}}, std::nullopt},
      {"floor -3/2", big_rat_floor, {{-3, 2}}, {{-2, 1}}},
      {"floor 3/2", big_rat_floor, {{3, 2}}, {{1, 1}}},
      {"floor -2", big_rat_floor, {{-2, 1}}, {{-2, 1}}},
      {"ceil -3/2", big_rat_ceil, {{-3, 2}}, {{-1, 1}}},
      {"ceil 3/2", big_rat_ceil, {{3, 2}}, {{2, 1}}},
      {"ceil 0", big_rat_ceil, {{0, 1}}, {{0, 1}}},
  };
  for (const RatCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Value> args;
    for (auto [n, d] : c.args) args.push_back(r.rat(n, d));
    const std::optional<Value> got = c.make()->invoke(r.state, args);
    if (!c.result) {
      EXPECT_EQ(got, std::nullopt);
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, r.rat(c.result->first, c.result->second));
  }
  // Results are interned: 2^2 and sqrt(16) are one Value.
  EXPECT_EQ(big_rat_pow()->invoke(r.state, std::vector{r.rat(2), r.rat(2)}),
            big_rat_sqrt()->invoke(r.state, std::vector{r.rat(16)}));
  // A copy of a primitive is the same primitive.
  EXPECT_EQ(big_rat_floor()->clone()->invoke(r.state, std::vector{r.rat(7, 2)}), r.rat(3));

  for (auto make : {big_rat_pow, big_rat_sqrt, big_rat_floor, big_rat_ceil}) {
    try {
      (void)make()->invoke(r.state, std::vector{r.rat(1), r.rat(1), r.rat(1)});
      FAIL();
    } catch (const corvane::InternalError& e) {
      EXPECT_STREQ(e.what(), "wrong number of arguments");
    }
  }
}

// Results longer than 2^24 bits are refused before anything is computed;
// one just below the bound is exact.
TEST(BaseValuePrimitives, PowIsBounded) {
  Registry r;
  auto pow = big_rat_pow();
  EXPECT_EQ(pow->invoke(r.state, std::vector{r.rat(2), r.rat(std::numeric_limits<long>::max())}), std::nullopt);
  EXPECT_EQ(pow->invoke(r.state, std::vector{r.rat(3), r.rat(100000000)}), std::nullopt);
  // The denominator counts too, and swaps with the numerator below zero.
  EXPECT_EQ(pow->invoke(r.state, std::vector{r.rat(1, 3), r.rat(100000000)}), std::nullopt);
  EXPECT_EQ(pow->invoke(r.state, std::vector{r.rat(3), r.rat(-100000000)}), std::nullopt);
  const std::optional<Value> big = pow->invoke(r.state, std::vector{r.rat(2), r.rat(1000000)});
  ASSERT_TRUE(big);
  const BigRat exact = r.bv.unwrap<BigRat>(*big);
  EXPECT_EQ(exact.value.get_den(), 1);
  EXPECT_EQ(mpz_sizeinbase(exact.value.get_num_mpz_t(), 2), 1000001u);
  EXPECT_EQ(mpz_scan1(exact.value.get_num_mpz_t(), 0), 1000000u);
  const std::optional<Value> tiny = pow->invoke(r.state, std::vector{r.rat(1, 2), r.rat(-1000000)});
  EXPECT_EQ(tiny, big);
}

TEST(BaseValuePrimitives, StringConcatenation) {
  Registry r;
  auto plus = string_concat();
  const Value abc = r.bv.get(Str("abc"));
  EXPECT_EQ(plus->invoke(r.state, std::vector{r.bv.get(Str("ab")), r.bv.get(Str("c")), r.bv.get(Str(""))}), abc);
  EXPECT_EQ(plus->invoke(r.state, {}), r.bv.get(Str("")));
  EXPECT_EQ(r.bv.unwrap<Str>(*plus->invoke(r.state, std::vector{abc, abc})).value, "abcabc");

  ExecutionState detached;
  EXPECT_THROW((void)plus->invoke(detached, {}), corvane::InternalError);
}

}  // namespace base_values_test
}  // namespace sarvik
