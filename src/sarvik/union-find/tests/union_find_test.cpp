// UnionFind: the smallest id represents its class, reads never change the
// structure, and a chain of a million unions is walked without recursion.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/union-find/union_find.h"

namespace sarvik {
namespace union_find_test {

TEST(UnionFind, TheSmallerRootStays) {
  UnionFind uf;
  EXPECT_EQ(uf.find(42), 42u);  // no entry: its own root
  EXPECT_EQ(uf.size(), 0u);
  EXPECT_EQ(uf.union_(9, 4), (std::pair<std::uint32_t, std::uint32_t>{4, 9}));
  EXPECT_EQ(uf.union_(2, 9), (std::pair<std::uint32_t, std::uint32_t>{2, 4}));
  EXPECT_EQ(uf.union_(4, 2), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
  for (std::uint32_t id : {2u, 4u, 9u}) EXPECT_EQ(uf.find(id), 2u);
  EXPECT_EQ(uf.find(3), 3u);
  EXPECT_EQ(uf.size(), 10u);
}

TEST(UnionFind, RepresentativesAreTheSmallestIdOfTheirClass) {
  std::mt19937 rng(7);
  UnionFind uf;
  std::vector<std::uint32_t> label(2000);
  for (std::uint32_t i = 0; i < label.size(); ++i) label[i] = i;
  for (int k = 0; k < 1500; ++k) {
    std::uint32_t a = rng() % label.size();
    std::uint32_t b = rng() % label.size();
    uf.union_(a, b);
    // The reference: relabel one class as the other, keeping the smaller.
    std::uint32_t from = std::max(label[a], label[b]);
    std::uint32_t to = std::min(label[a], label[b]);
    for (auto& l : label) {
      if (l == from) l = to;
    }
  }
  for (std::uint32_t i = 0; i < label.size(); ++i) ASSERT_EQ(uf.find(i), label[i]) << i;
}

TEST(UnionFind, DeepChainWithoutRecursion) {
  constexpr std::uint32_t kDepth = 1'000'000;
  UnionFind uf;
  // Each union puts the new smaller root on top of the chain so far.
  for (std::uint32_t k = kDepth; k-- > 0;) uf.union_(k, k + 1);
  EXPECT_EQ(uf.find(kDepth), 0u);
  EXPECT_EQ(uf.find_mut(kDepth), 0u);
  EXPECT_EQ(uf.find(kDepth / 2), 0u);
}

}  // namespace union_find_test
}  // namespace sarvik
