// The generator's seeding and draws, range texts and emptiness, natural
// and size draws, and index subsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "corvane_zelqa_compiler/generation/generation_rng.h"
#include "corvane_zelqa_compiler/generation/index_subset.h"
#include "corvane_zelqa_compiler/generation/range_sampling.h"
#include "support/internal_error.h"

namespace generation_sampling_test {

using corvane::Nonce;
using namespace corvane::compiler;
using VB = RangeBound<double>;
using SB = RangeBound<std::uint64_t>;
// Pins the generator's exact state and draws for fixed seeds, then checks the range helpers and
// index picking built on it. A test that draws makes its own generator from a fixed seed, so tests
// do not disturb each other, while draws within a test share one stream and depend on their order.
// Ranges are checked both through predicates such as value_range_is_empty and through what
// sampling returns. Impossible requests, such as an empty range or too many indices, are expected
// to throw InternalError.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(GenerationRng, SeedsAndNonces) {
  // Pins one state word for seed 0, so a change in how a seed is spread over the state shows up
  // here.
  EXPECT_EQ(GenerationRng::from_seed(0).state()[0], 0xE220A8397B1DCDAFULL);
  // The nonce's bytes are little-endian words, in order.
  Nonce n;
  // Byte i holds i + 1, so a word shows which bytes it took: word 0 has bytes 0 to 7, values 01 to
  // 08, with the first byte lowest, and word 3 has bytes 24 to 31, values 19 to 20 in hex.
  for (std::size_t i = 0; i < n.bytes.size(); ++i) n.bytes[i] = static_cast<std::uint8_t>(i + 1);
  const auto s = GenerationRng::from_nonce(n).state();
  EXPECT_EQ(s[0], 0x0807060504030201ULL);
  EXPECT_EQ(s[3], 0x201F1E1D1C1B1A19ULL);
  // All-zero bytes from the nonce source give the seed-0 state.
  const auto previous = corvane::set_nonce_source_for_testing(Nonce{});
  const auto zero = GenerationRng::from_system().state();
  // The replacement must be in place while from_system runs; putting the former source back keeps
  // later tests from getting the fixed nonce.
  corvane::set_nonce_source_for_testing(previous);
  EXPECT_EQ(zero, GenerationRng::from_seed(0).state());
}

TEST(GenerationRng, FirstRowChain) {
  GenerationRng rng = GenerationRng::from_seed(123);
  // This draw advances the stream that the eleven floats below come from, so moving or removing it
  // shifts them.
  EXPECT_EQ(sample_natural(value_range_closed_open(10.0, 20.0), rng), 11U);
  const std::vector<double> expected = {0.9391445850004434,  -0.06511935276658232, -0.7460324048682914,
                                        -0.3244370577929385, 0.9998145067841699,   -0.24407534521565966,
                                        0.31329468992315457, 0.5220645290926087,   -0.12919360384851108,
                                        0.30443086831711375, 0.531258381213684};
  const ValueRange unit = value_range_closed(-1.0, 1.0);
  // Compared without tolerance: a different rounding in the scaling to [-1, 1] counts as a
  // failure.
  for (double x : expected) EXPECT_EQ(draw_float(unit, rng), x);
}

TEST(GenerationRng, EmptyDraws) {
  GenerationRng rng = GenerationRng::from_seed(1);
  // An inclusive draw from 5 to 4 reports emptiness through a result that tests false, whereas
  // uniform_below throws.
  EXPECT_FALSE(rng.uniform_inclusive(5, 4));
  try {
    (void)rng.uniform_below(3, 3);
    FAIL();
  } catch (const corvane::InternalError& e) {
    // Catching the exception lets its text be checked too; FAIL() is reached only when nothing was
    // thrown.
    EXPECT_STREQ(e.what(), "cannot sample empty range");
  }
}

TEST(RangeHints, Texts) {
  EXPECT_EQ(range_text(size_range_closed_open(1, 6)), "[1, 6)");
  // An unbounded end is written as an infinity with a round bracket, an included end with a square
  // one.
  EXPECT_EQ(range_text(ValueRange{VB::unbounded(), VB::included(2.5)}), "(-inf, 2.5]");
  EXPECT_EQ(range_text(ValueRange{VB::included(0.0), VB::unbounded()}), "[0, inf)");
  EXPECT_EQ(range_text(value_range_closed(-5.0, 5.0)), "[-5, 5]");
  // Large bounds are written out in full digits, without an exponent.
  EXPECT_EQ(range_text(value_range_closed(1e20, 1e20)), "[100000000000000000000, 100000000000000000000]");
}

TEST(RangeSampling, FloatsAndEmptiness) {
  GenerationRng rng = GenerationRng::from_seed(7);
  EXPECT_EQ(draw_float(value_range_closed(2.0, 2.0), rng), 2.0);
  EXPECT_TRUE(value_range_is_empty(value_range_closed_open(2.0, 2.0)));
  // An explicit infinity is not the same as an unbounded end: excluding it makes this range empty,
  // including it does not.
  EXPECT_TRUE(value_range_is_empty(ValueRange{VB::unbounded(), VB::excluded(kInf)}));
  EXPECT_FALSE(value_range_is_empty(ValueRange{VB::unbounded(), VB::included(kInf)}));
  try {
    (void)draw_float(value_range_closed_open(2.0, 2.0), rng);
    FAIL();
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "cannot sample empty range");
  }
  // Unbounded on both sides draws from [0, 1).
  for (int i = 0; i < 100; ++i) {
    const double x = draw_float(ValueRange{VB::unbounded(), VB::unbounded()}, rng);
    EXPECT_TRUE(x >= 0.0 && x < 1.0);
  }
}

TEST(RangeSampling, Naturals) {
  struct Case {
    ValueRange range;
    bool none;
  };
  // [0.5, 1.0) loses its only candidate, 1, to the excluded end, while (-3.5, 0.2] still holds 0.
  // A NaN bound counts as holding no natural.
  const std::vector<Case> cases = {
      {value_range_closed(0.5, 0.9), true},
      {value_range_closed_open(0.5, 1.0), true},
      {ValueRange{VB::excluded(1.0), VB::excluded(2.0)}, true},
      {value_range_closed(0.5, 1.0), false},
      {ValueRange{VB::excluded(1.0), VB::included(2.0)}, false},
      {ValueRange{VB::excluded(-3.5), VB::included(0.2)}, false},
      {ValueRange{VB::included(std::nan("")), VB::unbounded()}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(has_no_natural(c.range), c.none) << range_text(c.range);

  // [-2.5, 3.0) yields 0, 1 and 2, each of them.
  GenerationRng rng = GenerationRng::from_seed(3);
  std::set<std::uint64_t> seen;
  // The fixed seed makes the 200 draws repeatable, so the check that 0, 1 and 2 all turn up cannot
  // fail by chance.
  for (int i = 0; i < 200; ++i) seen.insert(sample_natural(value_range_closed_open(-2.5, 3.0), rng));
  EXPECT_EQ(seen, (std::set<std::uint64_t>{0, 1, 2}));

  // Stored as signed numbers, naturals stop at 2^63 - 1.
  const ValueRange huge{VB::included(1e19), VB::unbounded()};
  // 1e19 lies between 2^63 - 1, about 9.2e18, and 2^64 - 1, about 1.8e19, so only the signed limit
  // empties the range.
  EXPECT_FALSE(has_no_natural(huge));
  EXPECT_TRUE(has_no_natural(huge, NaturalLimit::Signed));
  const ValueRange open_top{VB::included(0.0), VB::unbounded()};
  for (int i = 0; i < 50; ++i) {
    EXPECT_LE(sample_natural(open_top, rng, NaturalLimit::Signed),
              static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  }
}

TEST(RangeSampling, Sizes) {
  GenerationRng rng = GenerationRng::from_seed(5);
  EXPECT_TRUE(size_range_is_empty(size_range_closed_open(0, 0)));
  // (3, 4] holds the single size 4, so the result does not depend on the random stream.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(sample_size(SizeRange{SB::excluded(3), SB::included(4)}, rng), 4U);
  // Ordered does not mean non-empty. With an excluded end, [3, 3) and [3, 2] both run from 3 to 3
  // and pass, but [3, 1] runs from 3 back to 2.
  EXPECT_FALSE(is_ordered(size_range_closed(3, 1)));
  EXPECT_TRUE(is_ordered(size_range_closed_open(3, 3)));
  EXPECT_TRUE(is_ordered(size_range_closed(3, 2)));
  EXPECT_FALSE(size_range_is_empty(SizeRange{SB::included(7), SB::unbounded()}));
  EXPECT_THROW((void)sample_size(size_range_closed_open(0, 0), rng), corvane::InternalError);
}

TEST(IndexSubset, PermutationAndRefusal) {
  GenerationRng rng = GenerationRng::from_seed(9);
  std::vector<std::uint64_t> all = index_subset(5, 5, rng);
  // Sorting removes the random order, leaving only the claim that 5 out of 5 returns each index
  // once.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
  // Each procedure gives distinct indices below n.
  for (auto [n, k] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {20, 12}, {1000, 12}, {400, 163}, {100000, 200}, {(1ULL << 32) + 5, 3}}) {
    const auto picked = index_subset(n, k, rng);
    EXPECT_EQ(picked.size(), k);
    // The set drops duplicates, so a size of k proves the picks distinct. In the last pair n is
    // above 2^32, so indices need more than 32 bits.
    EXPECT_EQ(std::set<std::uint64_t>(picked.begin(), picked.end()).size(), k);
    EXPECT_TRUE(std::all_of(picked.begin(), picked.end(), [&](std::uint64_t i) { return i < n; }));
  }
  try {
    (void)index_subset(2, 3, rng);
    FAIL();
  } catch (const corvane::InternalError& e) {
    // Asking for 3 of 2 is refused outright instead of giving a shorter result.
    EXPECT_STREQ(e.what(), "`amount` of samples must be less than or equal to `length`");
  }
}

}  // namespace generation_sampling_test
