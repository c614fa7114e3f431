// The bound on big-number sizes: results past 2^24 bits are no value,
// decided before any arithmetic where the operands' lengths already
// exclude the result, so that GMP never allocates for them.
#include <gtest/gtest.h>

#include <string>

#include "sarvik/core-relations/base_values/bigint_ops.h"
#include "sarvik/core-relations/base_values/bigrat_ops.h"
#include "sarvik/tests/power_of_two.h"

// Named, so that a unity batch holding another test's pow2 still builds.
namespace sort_big_number_ops_test {

using namespace sarvik;

using big_number_test::pow2;

TEST(BigNumberOps, ResultsStayWithinTheBound) {
  const mpz_class top = pow2(kMaxBigNumberBits - 1);  // exactly 2^24 bits
  const mpz_class all_ones = pow2(kMaxBigNumberBits) - 1;
  EXPECT_TRUE(bigint_ops::add(top, 1));
  EXPECT_FALSE(bigint_ops::add(all_ones, 1));
  EXPECT_FALSE(bigint_ops::sub(-all_ones, 1));
  EXPECT_FALSE(bigint_ops::mul(top, 2));
  EXPECT_TRUE(bigint_ops::mul(pow2(kMaxBigNumberBits / 2 - 1), pow2(kMaxBigNumberBits / 2)));
  EXPECT_EQ(bigint_ops::mul(top, 0), mpz_class(0));
  EXPECT_TRUE(bigint_ops::shl(1, kMaxBigNumberBits - 1));
  EXPECT_FALSE(bigint_ops::shl(1, kMaxBigNumberBits));
  EXPECT_FALSE(bigint_ops::shl(-3, INT64_MAX));
  // The bitwise operations never grow a number by more than a bit.
  EXPECT_EQ(bigint_ops::bit_not(all_ones), -pow2(kMaxBigNumberBits));
  EXPECT_EQ(bigint_ops::bit_length(0), 0u);
  EXPECT_EQ(bigint_ops::bit_length(-256), 9u);
}

TEST(BigNumberOps, LongTextsAreRefusedBeforeTheyAreRead) {
  // 2^24 bits take 5,050,446 decimal digits; 6 million are refused.
  const std::string too_long(6000000, '7');
  EXPECT_FALSE(bigint_ops::from_string(too_long));
  // Leading zeros and underscores count nothing.
  EXPECT_EQ(bigint_ops::from_string(std::string(6000000, '0') + "12"), mpz_class(12));
  EXPECT_EQ(bigint_ops::from_string("1_000_000"), mpz_class(1000000));
}

TEST(BigNumberOps, RationalPowersAndProducts) {
  const mpq_class two(2);
  EXPECT_FALSE(bigrat_ops::pow(two, mpq_class(pow2(62))));
  EXPECT_TRUE(bigrat_ops::pow(two, mpq_class(static_cast<long>(kMaxBigNumberBits - 1))));
  EXPECT_FALSE(bigrat_ops::pow(two, mpq_class(static_cast<long>(kMaxBigNumberBits))));
  EXPECT_EQ(bigrat_ops::pow(mpq_class(-1), mpq_class(pow2(62))), mpq_class(1));
  EXPECT_FALSE(bigrat_ops::pow(mpq_class(1), mpq_class(pow2(64))));
  const mpq_class big(pow2(kMaxBigNumberBits - 1));
  EXPECT_FALSE(bigrat_ops::mul(big, big));
  EXPECT_FALSE(bigrat_ops::div(mpq_class(1), mpq_class(0)));
  EXPECT_EQ(bigrat_ops::div(big, big), mpq_class(1));
}

}  // namespace sort_big_number_ops_test
