// The machine rational's computations: each operation's cases as a table,
// every edge at -2^63 and at the 64-bit limits, and to-f64 on random
// quotients against an exact reference.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "sarvik-experimental/rational_ops.h"

namespace sarvik::experimental {
namespace rational_ops_test {

// Runs the machine rational's operations on literal inputs and compares each printed result with a
// literal string, in which "none" stands for an absent value. Small helpers turn integers into
// rationals and results into text, so that one loop can serve operations of quite different kinds.
// Order and conversion to double are asserted directly, and random quotients go through a helper
// that judges the double with GMP rationals, which do not round. The tests share no mutable state
// and may run in any order.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Dereferences the result of normalise unchecked, so it takes only pairs that have a form. A pair
// such as 1/0 or 1/-2^63 belongs in the table that calls rational_of instead.
Rational r(std::int64_t n, std::int64_t d = 1) { return *Rational::normalise(n, d); }

// The denominator is printed even when it is 1, so the integer 5 reads "5/1" in the tables. A
// plain Rational converts to the parameter type, which lets the failure messages print operands
// too.
std::string show(const MaybeRational& x) {
  if (!x) return "none";
  return std::to_string(x->numer()) + "/" + std::to_string(x->denom());
}

TEST(MachineRational, NormalisationKeepsLowestTermsAndRefusesWhatHasNoForm) {
  struct Case {
    std::int64_t n, d;
    const char* expected;
  };
  // Common factors have to go before the sign moves to the numerator. 2/-2^63 first becomes
  // 1/-2^62, whose denominator can be negated, giving -1/2^62; 3/-2^63 has nothing to cancel and
  // would need the denominator 2^63, one past the largest int64.
  const Case cases[] = {
      {2, -4, "-1/2"},
      {0, -5, "0/1"},
      {7, 7, "1/1"},
      {-6, -4, "3/2"},
      {1, 0, "none"},
      {0, 0, "none"},
      {kMin, 1, "-9223372036854775808/1"},
      {kMin, kMin, "1/1"},
      {kMin, 2, "-4611686018427387904/1"},
      {kMin, -2, "4611686018427387904/1"},
      // The sign step would negate -2^63.
      {1, kMin, "none"},
      {kMin, -1, "none"},
      {kMin, -3, "none"},
      {3, kMin, "none"},
      {kMax, kMin, "none"},
      {2, kMin, "-1/4611686018427387904"},
      {kMax, -kMax, "-1/1"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(rational_of(c.n, c.d)), c.expected) << c.n << "/" << c.d;
  // Compares the objects themselves, not their text: a default-constructed rational must equal a
  // normalised zero.
  EXPECT_EQ(Rational(), r(0));
}

using Binary = MaybeRational (*)(Rational, Rational);

TEST(RationalOps, ArithmeticIsCheckedAtTheLimits) {
  struct Case {
    // Only the failure message reads this label; fn alone decides what is computed.
    const char* op;
    Binary fn;
    Rational x, y;
    const char* expected;
  };
  // With g for this value, 1/(2g) + (2^60 - 2)/(3g) has the numerator 3 + 2 * (2^60 - 2) = g over
  // 6g, hence 1/6. But 6g is about 1.5 * 2^63, so the row expects none. The subtraction row with
  // both denominators 2g stays in range and reduces 2/(2g) to 1/g.
  const std::int64_t kPrime61 = (std::int64_t{1} << 61) - 1;
  // A fractional exponent is cut toward zero: (7/2)^(5/2) is taken as (7/2)^2 = 49/4, and 2^(-1/2)
  // as 2^0 = 1, where flooring would give the exponent -1 and so none. A zero base looks at the
  // exponent before the cut, since 0^(1/2) is 0 while 0^0 is none. The range is lopsided: (-2)^63
  // fits, but 2^63 does not.
  const Case cases[] = {
      {"+", rational_add, r(1, 2), r(1, 3), "5/6"},
      {"+", rational_add, r(kMax), r(1), "none"},
      {"+", rational_add, r(kMin), r(-1), "none"},
      {"+", rational_add, r(kMin), r(1), "-9223372036854775807/1"},
      // The common denominator 6g (g = 2^61 - 1) overflows although the sum
      // is 1/6.
      {"+", rational_add, r(1, 2 * kPrime61), r((std::int64_t{1} << 60) - 2, 3 * kPrime61), "none"},
      {"+", rational_add, r(1, std::int64_t{1} << 32), r(1, (std::int64_t{1} << 32) + 1), "none"},
      {"-", rational_sub, r(1, 2 * kPrime61), r(-1, 2 * kPrime61), "1/2305843009213693951"},
      {"-", rational_sub, r(1, 2), r(1, 2), "0/1"},
      {"-", rational_sub, r(0), r(kMin), "none"},
      {"-", rational_sub, r(-1), r(kMax), "-9223372036854775808/1"},
      {"*", rational_mul, r(std::int64_t{1} << 32), r(std::int64_t{1} << 31), "none"},
      {"*", rational_mul, r(std::int64_t{1} << 31), r(std::int64_t{1} << 31), "4611686018427387904/1"},
      {"*", rational_mul, r(2, 3), r(3, 2), "1/1"},
      {"*", rational_mul, r(kMin), r(-1), "none"},
      {"*", rational_mul, r(kMin), r(1, 2), "-4611686018427387904/1"},
      {"*", rational_mul, r(kMin), r(-1, 2), "4611686018427387904/1"},
      {"*", rational_mul, r(0), r(kMin), "0/1"},
      {"/", rational_div, r(1, 2), r(1, 4), "2/1"},
      {"/", rational_div, r(5), r(0), "none"},
      {"/", rational_div, r(0), r(0), "none"},
      {"/", rational_div, r(1), r(kMin), "none"},
      {"/", rational_div, r(kMin), r(-1), "none"},
      {"/", rational_div, r(kMin), r(1), "-9223372036854775808/1"},
      {"/", rational_div, r(kMin), r(kMin), "1/1"},
      {"/", rational_div, r(2), r(kMin), "-1/4611686018427387904"},
      {"/", rational_div, r(3, 2), r(-3, 4), "-2/1"},
      {"/", rational_div, r(kMax), r(1, 2), "none"},
      {"pow", rational_pow, r(2), r(62), "4611686018427387904/1"},
      {"pow", rational_pow, r(2), r(63), "none"},
      {"pow", rational_pow, r(-2), r(63), "-9223372036854775808/1"},
      {"pow", rational_pow, r(2, 3), r(3), "8/27"},
      {"pow", rational_pow, r(2), r(1, 2), "1/1"},
      {"pow", rational_pow, r(2), r(-1, 2), "1/1"},
      {"pow", rational_pow, r(2), r(-1), "none"},
      {"pow", rational_pow, r(0), r(0), "none"},
      {"pow", rational_pow, r(0), r(-1), "none"},
      {"pow", rational_pow, r(0), r(1, 2), "0/1"},
      {"pow", rational_pow, r(5), r(0), "1/1"},
      {"pow", rational_pow, r(-1), r(kMax), "-1/1"},
      {"pow", rational_pow, r(1, 2), r(62), "1/4611686018427387904"},
      {"pow", rational_pow, r(1, 2), r(63), "none"},
      {"pow", rational_pow, r(7, 2), r(5, 2), "49/4"},
      // 3^39 fits and 3^40 does not; the partial powers never pass x^k.
      {"pow", rational_pow, r(3), r(39), "4052555153018976267/1"},
      {"pow", rational_pow, r(3), r(40), "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(c.fn(c.x, c.y)), c.expected) << show(c.x) << " " << c.op << " " << show(c.y);
  }
}

TEST(RationalOps, SignsRoundingsAndRootsAtTheEdges) {
  using Unary = MaybeRational (*)(Rational);
  struct Case {
    const char* op;
    Unary fn;
    Rational x;
    const char* expected;
  };
  // These wrappers give the three functions the return type that Unary asks for. Having no
  // captures, they convert to plain function pointers and can share a table with rational_neg.
  auto floor = [](Rational x) -> MaybeRational { return rational_floor(x); };
  auto ceil = [](Rational x) -> MaybeRational { return rational_ceil(x); };
  auto round = [](Rational x) -> MaybeRational { return rational_round(x); };
  // Halves round away from zero: 5/2 gives 3 and -5/2 gives -3. A numerator of -2^63 cannot be
  // negated whatever the denominator, so neg and abs refuse -2^63/3 as well. For sqrt, 3037000499
  // is the largest integer whose square fits in an int64, and one less than that square is no
  // square, so it gives none.
  const Case cases[] = {
      {"neg", rational_neg, r(kMin), "none"},
      {"neg", rational_neg, r(kMax), "-9223372036854775807/1"},
      {"neg", rational_neg, r(kMin, 3), "none"},
      {"neg", rational_neg, r(-1, 2), "1/2"},
      {"abs", rational_abs, r(kMin), "none"},
      {"abs", rational_abs, r(kMin, 3), "none"},
      {"abs", rational_abs, r(-3, 4), "3/4"},
      {"abs", rational_abs, r(kMax), "9223372036854775807/1"},
      {"floor", floor, r(-7, 2), "-4/1"},
      {"ceil", ceil, r(-7, 2), "-3/1"},
      {"floor", floor, r(7, 2), "3/1"},
      {"ceil", ceil, r(7, 2), "4/1"},
      {"floor", floor, r(5), "5/1"},
      {"ceil", ceil, r(5), "5/1"},
      // Numerators within one denominator of the limits: numer - denom + 1
      // and numer + denom - 1 would overflow.
      {"floor", floor, r(kMin + 1, 2), "-4611686018427387904/1"},
      {"ceil", ceil, r(kMax, 2), "4611686018427387904/1"},
      {"floor", floor, r(kMin + 1, kMax), "-1/1"},
      {"ceil", ceil, r(kMax - 1, kMax), "1/1"},
      {"floor", floor, r(kMin), "-9223372036854775808/1"},
      {"ceil", ceil, r(kMax), "9223372036854775807/1"},
      {"round", round, r(5, 2), "3/1"},
      {"round", round, r(-5, 2), "-3/1"},
      {"round", round, r(-1, 2), "-1/1"},
      {"round", round, r(7, 3), "2/1"},
      {"round", round, r(kMax, 2), "4611686018427387904/1"},
      {"round", round, r(kMin + 1, 2), "-4611686018427387904/1"},
      {"round", round, r(kMax - 1, kMax), "1/1"},
      {"round", round, r(kMin), "-9223372036854775808/1"},
      {"sqrt", rational_sqrt, r(9, 4), "3/2"},
      {"sqrt", rational_sqrt, r(2), "none"},
      {"sqrt", rational_sqrt, r(0), "none"},
      {"sqrt", rational_sqrt, r(-4), "none"},
      {"sqrt", rational_sqrt, r(3037000499LL * 3037000499LL), "3037000499/1"},
      {"sqrt", rational_sqrt, r(3037000499LL * 3037000499LL - 1), "none"},
      {"sqrt", rational_sqrt, r(kMax), "none"},
      {"log", rational_log, r(1), "0/1"},
      {"log", rational_log, r(2), "none"},
      {"log", rational_log, r(1, 2), "none"},
      {"cbrt", rational_cbrt, r(1), "1/1"},
      {"cbrt", rational_cbrt, r(8), "none"},
      {"cbrt", rational_cbrt, r(0), "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(c.fn(c.x)), c.expected) << c.op << " " << show(c.x);
  EXPECT_EQ(rational_numer(r(2, -4)), -1);
  EXPECT_EQ(rational_denom(r(2, -4)), 2);
}

TEST(RationalOps, OrderIsExact) {
  // About 2^-63 below 1, too close for doubles: both would convert to 1.0, and a comparison
  // through floating point would call them equal.
  const Rational close = r(kMax - 1, kMax);
  EXPECT_TRUE(rational_lt(close, r(1)));
  // With M = kMax this compares (M - 2)/(M - 1) with (M - 1)/M. The cross products are M^2 - 2M
  // and M^2 - 2M + 1, a difference of one between numbers of about 126 bits, so 64-bit products
  // could not decide it.
  EXPECT_TRUE(rational_lt(r(kMax - 2, kMax - 1), close));
  EXPECT_TRUE(rational_lt(r(1, 3), r(1, 2)));
  EXPECT_TRUE(rational_lt(r(kMin), r(kMin + 1)));
  // Equal operands separate the strict comparisons from the others, at both limits as well as in
  // between.
  for (Rational x : {r(1, 3), r(kMin), r(kMax), r(0)}) {
    EXPECT_FALSE(rational_lt(x, x));
    EXPECT_FALSE(rational_gt(x, x));
    EXPECT_TRUE(rational_le(x, x));
    EXPECT_TRUE(rational_ge(x, x));
  }
  EXPECT_TRUE(rational_gt(r(1, 2), r(-1, 2)));
  EXPECT_EQ(rational_min(r(1, 2), r(1, 3)), r(1, 3));
  EXPECT_EQ(rational_max(r(1, 2), r(1, 3)), r(1, 2));
  EXPECT_EQ(rational_min(r(kMin), r(kMax)), r(kMin));
}

TEST(RationalOps, ToF64GivesTheNearestDouble) {
  // 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2; the tie goes to 2^53, whose last
  // bit is even.
  EXPECT_EQ(rational_to_f64(r((std::int64_t{1} << 53) + 1)), 9007199254740992.0);
  EXPECT_EQ(rational_to_f64(r(1, 3)), 1.0 / 3.0);
  EXPECT_EQ(rational_to_f64(r(kMin)), -9223372036854775808.0);
  // Doubles just below 2^63 are 1024 apart, so 2^63 - 1 rounds up to 2^63.
  EXPECT_EQ(rational_to_f64(r(kMax)), 9223372036854775808.0);
  EXPECT_EQ(rational_to_f64(r(1, kMax)), 1.0 / 9223372036854775808.0);
  EXPECT_EQ(rational_to_f64(r(0)), 0.0);
}

// The exact quotient against the result and its two neighbours: the result
// is no farther from it than either, and on a tie its last bit is even.
void expect_nearest(std::int64_t n, std::int64_t d) {
  const double got = rational_to_f64(r(n, d));
  // This constructor does not reduce the fraction, and GMP's arithmetic expects lowest terms with
  // a positive denominator, so callers must pass n and d in that form. The casts keep the value
  // only where long has 64 bits.
  const mpq_class exact(mpz_class(static_cast<long>(n)), mpz_class(static_cast<long>(d)));
  // A finite double converts to a GMP rational exactly, so neither distance carries a rounding
  // error of its own.
  const mpq_class distance = abs(mpq_class(got) - exact);
  // Two neighbours are enough, since a double beyond either of them is farther still from a
  // quotient that got already beats them to.
  for (double neighbour : {std::nextafter(got, -INFINITY), std::nextafter(got, INFINITY)}) {
    const mpq_class other = abs(mpq_class(neighbour) - exact);
    // A failed ASSERT leaves only this helper; the caller's loop goes on with its next quotient.
    ASSERT_LE(cmp(distance, other), 0) << n << "/" << d;
    if (cmp(distance, other) == 0) {
      std::uint64_t bits = 0;
      // Copies the representation to reach the lowest significand bit, which a conversion to
      // integer would not give.
      std::memcpy(&bits, &got, sizeof bits);
      ASSERT_EQ(bits & 1, 0u) << n << "/" << d << " ties to odd";
    }
  }
}

TEST(RationalOps, ToF64OfRandomQuotientsBeyondTwoToThe53IsCorrectlyRounded) {
  // The fixed seed makes the engine produce the same sequence on each run, so a failing quotient
  // can be met again.
  std::mt19937_64 rng(37);
  std::uniform_int_distribution<int> shift(0, 9);
  for (int i = 0; i < 100'000; ++i) {
    // Numerators and denominators spread over 2^53..2^63, either sign,
    // with short ones mixed in so that one side alone is large.
    std::int64_t n = static_cast<std::int64_t>(rng()) >> shift(rng);
    // Dropping one bit first keeps the denominator non-negative; the shift then varies its size.
    std::int64_t d = static_cast<std::int64_t>(rng() >> 1) >> shift(rng);
    // Of each four rounds, one gets a denominator in 1..1000 and the next a numerator in
    // -1000..1000; the other two keep both sides long.
    if (i % 4 == 1) d = static_cast<std::int64_t>(rng() % 1000) + 1;
    if (i % 4 == 2) n = static_cast<std::int64_t>(rng() % 2001) - 1000;
    // The shifted random bits can come out as zero, which has no quotient.
    if (d == 0) d = 1;
    if (n == kMin && d < 0) continue;
    auto x = Rational::normalise(n, d);
    if (!x) continue;
    // Passes the reduced parts, not the raw n and d, because expect_nearest builds its exact value
    // without reducing.
    expect_nearest(x->numer(), x->denom());
  }
  // Exact ties between two doubles above 2^53, both ways.
  for (std::int64_t k : {std::int64_t{1} << 53, std::int64_t{3} << 60}) {
    // For k = 2^53 this tie goes down to k, while k + 3, halfway between k + 2 and k + 4, goes up
    // to k + 4. Truncating would fail the second and rounding halves up the first.
    expect_nearest(k + 1, 1);
    expect_nearest(k + 3, 1);
    expect_nearest(-(k + 1), 1);
  }
}

}  // namespace rational_ops_test
}  // namespace sarvik::experimental
