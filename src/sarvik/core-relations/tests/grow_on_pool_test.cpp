// Growing remapped arrays on the pool: the stored elements survive the
// growth, new ones take the fill value, and the capacity at least doubles,
// at every thread count, below and above the count that sends the pieces
// to the pool.
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/grow_on_pool.h"

namespace sarvik {
namespace grow_on_pool_test {

// Element i of an array before its growth.
std::uint32_t stored_value(std::size_t i) { return static_cast<std::uint32_t>(i * 2654435761u); }

TEST(GrowOnPool, KeepsTheStoredElementsAndFillsTheNewOnes) {
  struct Case {
    const char* name;
    std::size_t size;      // elements stored first
    std::size_t reserved;  // their array's capacity
    std::size_t grown;     // the size asked for
  };
  const Case cases[] = {
      {"small, growing", 1000, 1000, 5000},
      {"large, growing", 3 * kGrowParallel + 17, 3 * kGrowParallel + 17, 5 * kGrowParallel + 3},
      {"large fill within the storage", 1000, 4 * kGrowParallel, 3 * kGrowParallel},
      {"from empty", 0, 0, 2 * kGrowParallel + 1},
      {"shrinking", 2 * kGrowParallel, 2 * kGrowParallel, 100},
  };
  for (std::size_t threads : {1, 4, 15}) {
    ScopedThreadCount count(threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << threads << " threads");
      RemappedArray<std::uint32_t> v;
      v.reserve(c.reserved);
      for (std::size_t i = 0; i < c.size; ++i) v.push_back(stored_value(i));
      const std::size_t capacity = v.capacity();
      resize_on_pool(v, c.grown, std::uint32_t{7});
      ASSERT_EQ(v.size(), c.grown);
      if (c.grown > capacity) {
        EXPECT_GE(v.capacity(), std::max(c.grown, 2 * capacity));
      }
      for (std::size_t i = 0; i < c.grown; ++i) {
        ASSERT_EQ(v[i], i < c.size ? stored_value(i) : 7u) << i;
      }
    }
  }
}

// A reserve moves pairs of values (the rows of a union-find table) and
// leaves the size alone; one within the capacity moves nothing.
TEST(GrowOnPool, ReserveMovesPairsAndKeepsTheSize) {
  for (std::size_t threads : {1, 15}) {
    ScopedThreadCount count(threads);
    RemappedArray<std::pair<std::uint32_t, std::uint32_t>> v;
    const std::size_t n = 2 * kGrowParallel + 5;
    for (std::size_t i = 0; i < n; ++i) v.emplace_back(stored_value(i), static_cast<std::uint32_t>(i));
    const std::size_t full = v.capacity();
    reserve_on_pool(v, full + 1);
    EXPECT_GE(v.capacity(), 2 * full);
    const auto* data = v.data();
    reserve_on_pool(v, v.capacity());
    EXPECT_EQ(v.data(), data);
    ASSERT_EQ(v.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(v[i], (std::pair<std::uint32_t, std::uint32_t>{stored_value(i), static_cast<std::uint32_t>(i)})) << i;
    }
  }
}

}  // namespace grow_on_pool_test
}  // namespace sarvik
