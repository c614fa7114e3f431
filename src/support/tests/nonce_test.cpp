// Nonces from the system source, the test hook, the all-zero fallback and
// xoshiro256** against the reference algorithm.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/nonce.h"

namespace corvane {
namespace nonce_test {

TEST(Xoshiro256StarStar, MatchesTheReferenceOutputs) {
  // Seed {1, 2, 3, 4}, worked by hand from the definition
  //   result = rotl(s1 * 5, 7) * 9; t = s1 << 17; s2 ^= s0; s3 ^= s1;
  //   s1 ^= s2; s0 ^= s3; s2 ^= t; s3 = rotl(s3, 45)
  // 1st: s1 = 2: 10 << 7 = 1280, * 9 = 11520.
  //      state becomes {7, 0, 262146, rotl(4 ^ 2, 45) = 6 << 45 = 211106232532992}.
  // 2nd: s1 = 0 gives 0; state {211106232532999, 262149, 262149, 402653184}.
  // 3rd: s1 = 262149: 1310745 << 7 = 167775360, * 9 = 1509978240.
  // 4th: s1 = 211106232532999 (s1 * 5 < 2^57, so the rotation is a shift):
  //      1055531162664995 << 7 = 135107988821119360, * 9 = 1215971899390074240.
  // The 5th and 6th outputs follow from the same steps (the shifts now wrap).
  Xoshiro256StarStar rng({1, 2, 3, 4});
  const std::vector<std::uint64_t> expected = {11520ULL,
                                               0ULL,
                                               1509978240ULL,
                                               1215971899390074240ULL,
                                               1216172134540287360ULL,
                                               607988272756665600ULL};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rng.next(), expected[i]) << "output " << i;
  EXPECT_EQ(rng.state(), (std::array<std::uint64_t, 4>{13862097262714618497ULL, 31630836743406341ULL,
                                                        13866636029399924743ULL, 6931154176001016769ULL}));
}

TEST(Xoshiro256StarStar, SeedsFromTheNonceAsLittleEndianWords) {
  Nonce n;
  for (std::size_t i = 0; i < 32; ++i) n.bytes[i] = static_cast<std::uint8_t>(i % 8 == 0 ? i / 8 + 1 : 0);
  n.bytes[9] = 0x01;  // word 1 becomes 2 + 256
  EXPECT_EQ(Xoshiro256StarStar::from_nonce(n).state(), (std::array<std::uint64_t, 4>{1, 2 + 256, 3, 4}));
}

TEST(Nonce, FreshDrawsDifferAndTheHookFixesThem) {
  const Nonce a = Nonce::fresh();
  const Nonce b = Nonce::fresh();
  EXPECT_NE(a, b);  // equal 256-bit draws would be a broken source
  EXPECT_NE(a, Nonce{});

  Nonce fixed;
  fixed.bytes.fill(0xab);
  EXPECT_EQ(set_nonce_source_for_testing(fixed), std::nullopt);
  EXPECT_EQ(Nonce::fresh(), fixed);
  EXPECT_EQ(Nonce::fresh(), fixed);

  // An all-zero draw is replaced by a fixed non-zero state, the same each time.
  EXPECT_EQ(set_nonce_source_for_testing(Nonce{}), fixed);
  const Nonce fallback = Nonce::fresh();
  EXPECT_NE(fallback, Nonce{});
  EXPECT_EQ(Nonce::fresh(), fallback);
  EXPECT_NE(Xoshiro256StarStar::from_nonce(fallback).next(), 0u);

  set_nonce_source_for_testing(std::nullopt);
  EXPECT_NE(Nonce::fresh(), fallback);
}

}  // namespace nonce_test
}  // namespace corvane
