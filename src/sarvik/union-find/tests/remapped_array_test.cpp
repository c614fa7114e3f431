// RemappedArray: elements survive every growth (within the heap, from the
// heap into a mapping, and of a mapping, moved or in place), copies are
// deep, a cleared array keeps its room, and an array's page advice reaches
// every mapping it comes to hold.
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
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
    for (const PageAdvice advice : {PageAdvice::kHuge, PageAdvice::kSmall}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(advice == PageAdvice::kHuge ? "huge pages" : "ordinary pages");
      RemappedArray<std::uint32_t> a(advice);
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

// Whether the mapping holding `p` is advised huge pages ("hg" among its
// VmFlags in /proc/self/smaps); none when the file or the mapping is not
// found.
std::optional<bool> advised_huge(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) return std::nullopt;
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= at && at < end;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.find(" hg") != std::string::npos;
  }
  return std::nullopt;
}

// An array keeps its advice through every way its storage comes about:
// mapped when it first outgrows the heap, moved or grown in place, copied,
// and taken over by assignment (as a compaction replaces a row store). A
// row store that lost it on the way faults its growth in as fresh huge
// pages, each zeroed whole on the merge's path.
TEST(RemappedArray, PageAdviceReachesEveryMapping) {
  constexpr std::size_t kPerMapping = kRemappedMinBytes / sizeof(std::uint32_t);
  {
    RemappedArray<std::uint32_t> probe;
    probe.resize(2 * kPerMapping);
    probe[0] = 1;
    const std::optional<bool> huge = advised_huge(probe.data());
    if (!huge || !*huge) GTEST_SKIP() << "no huge-page advice shows in /proc/self/smaps";
  }
  struct Case {
    const char* what;
    RemappedArray<std::uint32_t> (*make)(PageAdvice);
  };
  const Case cases[] = {
      {"from the heap into a mapping",
       [](PageAdvice advice) {
         RemappedArray<std::uint32_t> a(advice);
         a.resize(16);
         a.resize(2 * kPerMapping);
         return a;
       }},
      {"a mapping grown past a neighbour",
       [](PageAdvice advice) {
         RemappedArray<std::uint32_t> a(advice);
         a.resize(2 * kPerMapping);
         RemappedArray<std::uint32_t> neighbour;
         neighbour.resize(kPerMapping);
         a.resize(9 * kPerMapping);
         return a;
       }},
      {"a copy",
       [](PageAdvice advice) {
         RemappedArray<std::uint32_t> a(advice);
         a.resize(2 * kPerMapping);
         return RemappedArray<std::uint32_t>(a);
       }},
      {"an assigned array grown",
       [](PageAdvice advice) {
         RemappedArray<std::uint32_t> a;
         RemappedArray<std::uint32_t> from(advice);
         from.resize(16);
         a = std::move(from);
         a.resize(2 * kPerMapping);
         return a;
       }},
  };
  for (const Case& c : cases) {
    for (const PageAdvice advice : {PageAdvice::kHuge, PageAdvice::kSmall}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(advice == PageAdvice::kHuge ? "huge pages" : "ordinary pages");
      RemappedArray<std::uint32_t> a = c.make(advice);
      a[0] = 1;
      EXPECT_EQ(advised_huge(a.data()), std::optional<bool>(advice == PageAdvice::kHuge));
    }
  }
}

}  // namespace remapped_array_test
}  // namespace sarvik
