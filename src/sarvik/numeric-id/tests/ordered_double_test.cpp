// OrderedDouble: one NaN above every number, one zero, and hashes that agree
// with equality.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "sarvik/numeric-id/ordered_double.h"

namespace sarvik {
namespace ordered_double_test {

// Checks that ordering, equality and hashing of OrderedDouble agree on the awkward doubles: NaNs
// of differing bits, the two zeros and the infinities. A table of pairs drives the comparisons,
// and a second test looks at the canonical bits behind the hash.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The payload fills the bits below an all-ones exponent. It must not be 0, which would give
// positive infinity instead of a NaN.
double nan_with_payload(std::uint64_t payload) {
  return std::bit_cast<double>(0x7ff0000000000000ull | payload);
}

TEST(OrderedDouble, OrderPutsOneNanAboveEveryNumber) {
  struct Case {
    double a, b;
    std::weak_ordering order;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {1.0, 2.0, std::weak_ordering::less},
      {-0.0, 0.0, std::weak_ordering::equivalent},  // one zero
      {kInf, nan, std::weak_ordering::less},        // NaN above +inf
      {nan, -kInf, std::weak_ordering::greater},
      {nan, nan_with_payload(5), std::weak_ordering::equivalent},  // one NaN
      {-kInf, -1e308, std::weak_ordering::less},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrderedDouble(c.a) <=> OrderedDouble(c.b), c.order) << c.a << " vs " << c.b;
    // Equality is written separately from the ordering, so each pair is also checked for the two
    // agreeing.
    EXPECT_EQ(OrderedDouble(c.a) == OrderedDouble(c.b), c.order == std::weak_ordering::equivalent);
  }
}

TEST(OrderedDouble, EqualValuesHashAlikeAndKeepTheirBits) {
  std::hash<OrderedDouble> hash;
  // Adding +0.0 to -0.0 gives +0.0, whose bits are all zero.
  EXPECT_EQ(OrderedDouble(-0.0).canonical_bits(), 0u);
  EXPECT_EQ(hash(OrderedDouble(-0.0)), hash(OrderedDouble(0.0)));
  EXPECT_EQ(OrderedDouble(nan_with_payload(1)).canonical_bits(), 0x7ff8000000000000ull);
  EXPECT_EQ(OrderedDouble(-std::numeric_limits<double>::quiet_NaN()).canonical_bits(), 0x7ff8000000000000ull);
  EXPECT_EQ(OrderedDouble(1.5).canonical_bits(), std::bit_cast<std::uint64_t>(1.5));
  // Comparing with == could not tell the zeros apart; the sign bit shows that the stored double
  // was left as given.
  EXPECT_TRUE(std::signbit(OrderedDouble(-0.0).value()));
}

}  // namespace ordered_double_test
}  // namespace sarvik
