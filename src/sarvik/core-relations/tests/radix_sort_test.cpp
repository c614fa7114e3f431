// The radix sort against a stable comparison sort, on inputs that take
// each of its roads: short, already in order, bytes shared by every key,
// keys of every byte, and many items of one key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/radix_sort.h"

namespace sarvik {
namespace radix_sort_test {

struct Case {
  std::string what;
  std::size_t n;
  // The key of item i, from a generator seeded for the case.
  std::uint64_t (*key)(std::size_t i, std::mt19937_64& rng);
};

std::vector<Case> cases() {
  return {
      {"a few, by insertion", 30, [](std::size_t, std::mt19937_64& r) { return r() % 8; }},
      {"short, below the counting threshold", 100, [](std::size_t, std::mt19937_64& r) { return r() % 50; }},
      {"at the threshold", 512, [](std::size_t, std::mt19937_64& r) { return r() % 300; }},
      {"already ascending", 5000, [](std::size_t i, std::mt19937_64&) { return std::uint64_t{i} * 3; }},
      {"descending", 5000, [](std::size_t i, std::mt19937_64&) { return std::uint64_t{100000 - i}; }},
      {"value and row packed, high bytes shared",
       40000,
       [](std::size_t i, std::mt19937_64& r) { return (r() % 70000) << 32 | std::uint64_t{i}; }},
      {"every byte random", 30000, [](std::size_t, std::mt19937_64& r) { return r(); }},
      {"one key for all", 3000, [](std::size_t, std::mt19937_64&) { return std::uint64_t{0xdeadbeef}; }},
      {"few keys, many items each", 20000, [](std::size_t, std::mt19937_64& r) { return (r() % 7) << 56; }},
      {"only the top byte varies", 1000, [](std::size_t i, std::mt19937_64&) { return std::uint64_t{255 - i % 256} << 56; }},
  };
}

TEST(RadixSort, AgreesWithAStableComparisonSort) {
  for (const Case& c : cases()) {
    std::mt19937_64 rng(c.n);
    // The payload is the item's place, so that an order among equal keys
    // other than the input's shows.
    std::vector<std::pair<std::uint64_t, std::size_t>> items;
    std::vector<std::uint64_t> words;
    for (std::size_t i = 0; i < c.n; ++i) {
      items.emplace_back(c.key(i, rng), i);
      words.push_back(items.back().first);
    }
    std::vector<std::pair<std::uint64_t, std::size_t>> expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    radix_sort_by_key(items, [](const auto& item) { return item.first; });
    EXPECT_EQ(items, expected) << c.what;

    std::vector<std::uint64_t> sorted_words = words;
    std::sort(sorted_words.begin(), sorted_words.end());
    radix_sort(words);
    EXPECT_EQ(words, sorted_words) << c.what;
  }
}

}  // namespace radix_sort_test
}  // namespace sarvik
