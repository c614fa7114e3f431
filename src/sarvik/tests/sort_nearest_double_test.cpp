// The correctly rounded quotient, on fixed edge cases and on random
// quotients checked against an exact reference.
#include <gtest/gtest.h>
#include <gmpxx.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>

#include "sarvik/core-relations/base_values/nearest_double.h"
#include "sarvik/tests/power_of_two.h"
#include "support/internal_error.h"

namespace {

using sarvik::nearest_double;

using big_number_test::pow2;

// Checks that the quotient of two integers becomes the nearest double, with ties going to the even
// last bit. Fixed cases cover ties, subnormals, overflow and signs, first for big numbers and then
// for 64-bit operands at their limits. Random quotients have no table of answers; each result is
// turned back into an exact rational and compared with its two neighbouring doubles. The 64-bit
// results are also compared with the big-number overload on the same operands.
struct BigCase {
  const char* what;
  mpz_class num;
  mpz_class den;
  double expected;
};

TEST(NearestDouble, EdgeCases) {
  const double inf = std::numeric_limits<double>::infinity();
  // This is 2^-1074, so 1/2^1075 is exactly half of it and 3/2^1076 is three quarters of it.
  const double least = std::numeric_limits<double>::denorm_min();
  // At the top of the range the largest double is 2^1024 - 2^971. Halfway from it to 2^1024 is
  // 2^1024 - 2^970, where the tie goes to infinity; one less stays finite.
  const BigCase cases[] = {
      {"a third rounds down", 1, 3, 0.3333333333333333},
      {"2^53 + 1 ties to the even 2^53", pow2(53) + 1, 1, 9007199254740992.0},
      {"2^53 + 3 ties to the even 2^53 + 4", pow2(53) + 3, 1, 9007199254740996.0},
      {"half the least subnormal ties to zero", 1, pow2(1075), 0.0},
      {"three quarters of it round up to it", 3, pow2(1076), least},
      {"past half of it rounds up", pow2(1000) + 1, pow2(2075), least},
      {"a negative tiny quotient is -0.0", -1, pow2(1076), -0.0},
      {"the least subnormal itself", 1, pow2(1074), least},
      {"below the range of e", 1, pow2(5000), 0.0},
      {"just below the halfway point to 2^1024", pow2(1024) - pow2(970) - 1, 1, std::numeric_limits<double>::max()},
      {"the halfway point ties up to infinity", pow2(1024) - pow2(970), 1, inf},
      {"far past the range", pow2(5000), 3, inf},
      {"a negative overflow", -pow2(1100), 1, -inf},
      {"the sign comes from both operands", 7, -2, -3.5},
      {"two negatives", -7, -2, 3.5},
      {"zero is positive zero", 0, -5, 0.0},
      {"the least normal", 1, pow2(1022), std::numeric_limits<double>::min()},
      {"a subnormal tie rounds to even", 5, pow2(1075), 2 * least},
      {"the other subnormal tie too", 3, pow2(1075), 2 * least},
      {"a huge exact quotient", pow2(3000) * 3, pow2(2000), std::ldexp(3.0, 1000)},
  };
  for (const BigCase& c : cases) {
    const double got = nearest_double(c.num, c.den);
    EXPECT_EQ(got, c.expected) << c.what;
    // Equality treats 0.0 and -0.0 as the same, so the sign of -1/2^1076 needs its own check.
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << c.what;
  }
}

TEST(NearestDouble, MachineOperandsAtTheirLimits) {
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(nearest_double(min, 1), -9223372036854775808.0);
  // The result is 2^63, which has no 64-bit signed form, so negating the operand in its own type
  // could not produce it.
  EXPECT_EQ(nearest_double(min, -1), 9223372036854775808.0);
  EXPECT_EQ(nearest_double(1, min), -1.0 / 9223372036854775808.0);
  // The operand is 2^63 - 1. Doubles just below 2^63 are 1024 apart, so 2^63 is the nearest.
  EXPECT_EQ(nearest_double(max, 1), 9223372036854775808.0);
  EXPECT_EQ(nearest_double(max, max), 1.0);
  EXPECT_EQ(nearest_double(1, max), 1.0 / 9223372036854775808.0);
  EXPECT_EQ(nearest_double(9007199254740993, 1), 9007199254740992.0);
  // 2 and 3 are exact as doubles, so the hardware division rounds once and can serve as the
  // expected value.
  EXPECT_EQ(nearest_double(2, 3), 2.0 / 3.0);
  // The casts select the machine overload; the next line checks the zero denominator on the
  // big-number one.
  EXPECT_THROW(nearest_double(std::int64_t{1}, std::int64_t{0}), corvane::InternalError);
  EXPECT_THROW(nearest_double(mpz_class(1), mpz_class(0)), corvane::InternalError);
}

// The exact value of a finite double.
mpq_class exact(double d) {
  mpq_class q;
  // The conversion does not round. An infinity has no rational value, which is why the callers
  // handle infinities first.
  mpq_set_d(q.get_mpq_t(), d);
  return q;
}

// Whether `d` is a correct rounding of x: no double (nor 2^1024, where the
// range ends) is nearer, and a tie has an even last bit. Slow, exact.
::testing::AssertionResult rounds_correctly(const mpq_class& x, double d) {
  // A negative x that rounds to zero must give -0.0, and the distances below cannot see this
  // because both zeros convert to 0.
  if (sgn(x) < 0 && !std::signbit(d)) return ::testing::AssertionFailure() << "lost the sign";
  const mpq_class top(pow2(1024));
  if (std::isinf(d)) {
    const mpq_class halfway(pow2(1024) - pow2(970));
    if (abs(x) >= halfway) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "overflowed below the halfway point";
  }
  const mpq_class v = exact(d);
  const mpq_class err = abs(x - v);
  // One neighbour on each side is enough: any double further out is further from x than the
  // neighbour on its side, or d itself is already nearer.
  for (double toward : {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}) {
    const double n = std::nextafter(d, toward);
    // The neighbour of the largest double is infinity, which counts here as 2^1024, the value it
    // would have if the exponent range went on.
    const mpq_class nv = std::isinf(n) ? (n > 0 ? top : mpq_class(-top)) : exact(n);
    const mpq_class nerr = abs(x - nv);
    if (nerr < err) return ::testing::AssertionFailure() << d << " while " << n << " is nearer";
    // The bits are read only on an exact tie. With both candidates equally near, the lowest bit of
    // d must be 0.
    if (nerr == err) {
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      if ((bits & 1) != 0) return ::testing::AssertionFailure() << d << " takes a tie to the odd side";
    }
  }
  return ::testing::AssertionSuccess();
}

mpz_class random_big(std::mt19937_64& rng, unsigned bits) {
  mpz_class r;
  // Draws whole 64-bit words and then drops the excess: for 70 bits it draws 128 and shifts right
  // by 58. Leading bits may be zero, so bits is an upper limit on the length.
  for (unsigned done = 0; done < bits; done += 64) {
    r <<= 64;
    r += mpz_class(std::to_string(rng()));
  }
  if (bits % 64 != 0) r >>= (64 - bits % 64);
  return r;
}

TEST(NearestDouble, RandomQuotientsRoundCorrectly) {
  // The fixed seed makes each run draw the same quotients, so a failure can be repeated.
  std::mt19937_64 rng(36);
  std::uniform_int_distribution<unsigned> bits(1, 1200);
  for (int i = 0; i < 10000; ++i) {
    // Machine operands, often with few bits, so that ties are common.
    const unsigned width = 1 + static_cast<unsigned>(rng() % 64);
    // A width of 3 shifts by 61 and leaves 0 to 7; a further draw chooses the sign.
    auto draw = [&] {
      const std::int64_t v = static_cast<std::int64_t>(rng() >> (64 - width));
      return (rng() & 1) != 0 ? -v : v;
    };
    const std::int64_t n = draw();
    std::int64_t d = draw();
    // A zero denominator would throw, so it is replaced and the draw still counts as a case.
    if (d == 0) d = 1;
    const double got = nearest_double(n, d);
    mpq_class x(mpz_class(std::to_string(n)), mpz_class(std::to_string(d)));
    // GMP's rational arithmetic expects lowest terms and a positive denominator, which the
    // constructor does not establish.
    x.canonicalize();
    ASSERT_TRUE(rounds_correctly(x, got)) << n << "/" << d;
    ASSERT_EQ(got, nearest_double(mpz_class(std::to_string(n)), mpz_class(std::to_string(d)))) << n << "/" << d;
  }
  for (int i = 0; i < 10000; ++i) {
    mpz_class n = random_big(rng, bits(rng));
    mpz_class d = random_big(rng, bits(rng));
    if (sgn(d) == 0) d = 1;
    // Every fourth a tie candidate: an odd numerator over a power of two.
    if (i % 4 == 0) d = pow2(bits(rng));
    if ((rng() & 1) != 0) n = -n;
    const double got = nearest_double(n, d);
    mpq_class x(n, d);
    x.canonicalize();
    // Hexadecimal keeps the bit patterns visible, which helps in recognising a tie.
    ASSERT_TRUE(rounds_correctly(x, got)) << n.get_str(16) << "/" << d.get_str(16);
  }
}

}  // namespace
