// Advising huge pages is a hint: a reserve through it keeps the elements
// and their order, and reaches the capacity asked for, below and above the
// size at which the advice starts, from empty or from full storage.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/huge_pages.h"

namespace corvane {
namespace huge_pages_test {

TEST(ReserveAdvised, KeepsElementsAndReachesCapacity) {
  constexpr std::size_t kBig = kHugePageMinBytes / sizeof(std::uint32_t);
  struct Case {
    std::size_t filled, asked;
  };
  // Small to small, small to large, large to larger, empty to large, and a
  // request below the capacity already there.
  for (Case c : {Case{10, 100}, Case{1000, kBig + 3}, Case{kBig + 1, 3 * kBig}, Case{0, 2 * kBig}, Case{500, 20}}) {
    std::vector<std::uint32_t> v;
    for (std::size_t i = 0; i < c.filled; ++i) v.push_back(static_cast<std::uint32_t>(i * 2654435761u));
    const std::size_t before = v.capacity();
    reserve_advised(v, c.asked);
    EXPECT_GE(v.capacity(), c.asked) << c.filled << " -> " << c.asked;
    EXPECT_GE(v.capacity(), before);
    ASSERT_EQ(v.size(), c.filled);
    for (std::size_t i = 0; i < c.filled; ++i) {
      ASSERT_EQ(v[i], static_cast<std::uint32_t>(i * 2654435761u)) << "element " << i;
    }
    // The storage is usable to its capacity.
    v.resize(v.capacity(), 7);
    EXPECT_EQ(v.back(), 7u);
  }
  advise_huge_pages(nullptr, 0);
  advise_huge_pages(nullptr, kHugePageMinBytes);
}

}  // namespace huge_pages_test
}  // namespace corvane
