// RemappedArray: elements survive every growth (within the heap, from the
// heap into a mapping, and of a mapping, moved or in place), copies are
// deep, and a cleared array keeps its room.
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/union-find/remapped_array.h"

namespace sarvik {
namespace remapped_array_test {

// The value stored at i: distinct in every element, so a page moved to the
// wrong place or left behind shows.
std::uint32_t value_at(std::size_t i) { return static_cast<std::uint32_t>(i * 2654435761u + 17); }

TEST(RemappedArray, ElementsSurviveEveryGrowth) {
  constexpr std::size_t kPerMapping = kRemappedMinBytes / sizeof(std::uint32_t);
  struct Case {
    const char* what;
    std::size_t filled;
    std::size_t grown;
  };
  const Case cases[] = {
      {"within the heap", 100, 1000},
      {"from the heap into a mapping", kPerMapping / 2, 2 * kPerMapping},
      {"a mapping grown", 2 * kPerMapping, 9 * kPerMapping},
      {"a mapping grown by one element", 2 * kPerMapping, 2 * kPerMapping + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemappedArray<std::uint32_t> a;
    a.resize(c.filled);
    for (std::size_t i = 0; i < c.filled; ++i) a[i] = value_at(i);
    // Another mapping made now sits where an in-place growth would go, so
    // that the growth may have to move.
    RemappedArray<std::uint32_t> neighbour;
    neighbour.resize(kPerMapping);
    neighbour[0] = 1;
    a.resize(c.grown);
    ASSERT_EQ(a.size(), c.grown);
    ASSERT_GE(a.capacity(), c.grown);
    for (std::size_t i = c.filled; i < c.grown; ++i) a[i] = value_at(i);
    for (std::size_t i = 0; i < c.grown; ++i) ASSERT_EQ(a[i], value_at(i)) << i;
    EXPECT_EQ(neighbour[0], 1u);
  }
}

TEST(RemappedArray, CopiesAreDeepAndMovesLeaveNothing) {
  constexpr std::size_t kMapped = 3 * kRemappedMinBytes / sizeof(std::pair<std::uint32_t, std::uint32_t>);
  for (std::size_t n : {std::size_t{5}, kMapped}) {
    SCOPED_TRACE(n);
    RemappedArray<std::pair<std::uint32_t, std::uint32_t>> a;
    for (std::size_t i = 0; i < n; ++i) a.emplace_back(value_at(i), static_cast<std::uint32_t>(i));
    RemappedArray<std::pair<std::uint32_t, std::uint32_t>> copy(a);
    a[0].first = 0;
    a.push_back({1, 2});
    ASSERT_EQ(copy.size(), n);
    EXPECT_EQ(copy[0].first, value_at(0));
    EXPECT_EQ(copy.back(), std::make_pair(value_at(n - 1), static_cast<std::uint32_t>(n - 1)));
    RemappedArray<std::pair<std::uint32_t, std::uint32_t>> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(moved.size(), n);
    EXPECT_EQ(a.size(), n + 1);
    EXPECT_EQ(a.back(), std::make_pair(1u, 2u));
  }
}

TEST(RemappedArray, ClearKeepsTheRoom) {
  RemappedArray<std::uint32_t> a;
  a.resize(2 * kRemappedMinBytes / sizeof(std::uint32_t));
  const std::uint32_t* storage = a.data();
  const std::size_t room = a.capacity();
  a.clear();
  EXPECT_TRUE(a.empty());
  a.resize(room);
  EXPECT_EQ(a.data(), storage);
  EXPECT_EQ(a.capacity(), room);
}

}  // namespace remapped_array_test
}  // namespace sarvik
