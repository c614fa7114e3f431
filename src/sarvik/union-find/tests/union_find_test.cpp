// UnionFind: the smallest id represents its class, reads never change the
// structure, a chain of a million unions is walked without recursion,
// compressions from several threads at once leave the serial entries (in
// either form), entries made in pieces on several threads are those
// find_mut makes, and the sparse form keeps the dense form's entries.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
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

// find_mut_within enters no id beyond a dense array (its own root), walks
// as find_mut within it, and in the sparse form enters the id as
// find_mut does.
TEST(UnionFind, FindWithinEntersNoIdBeyondADenseArray) {
  for (const bool sparse : {false, true}) {
    UnionFind uf;
    uf.union_(9, 4);
    uf.union_(4, 2);
    if (sparse) uf.to_sparse();
    EXPECT_EQ(uf.find_mut_within(9), 2u) << sparse;
    EXPECT_EQ(uf.find_mut_within(7), 7u) << sparse;
    EXPECT_EQ(uf.size(), 10u) << sparse;
    EXPECT_EQ(uf.find_mut_within(5000), 5000u) << sparse;
    EXPECT_EQ(uf.size(), sparse ? 5001u : 10u) << sparse;
  }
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

// The parent entry of every id with one.
std::vector<std::uint32_t> entries(const UnionFind& uf) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t id = 0; id < uf.size(); ++id) out.push_back(uf.parent(id));
  return out;
}

// Threads compress the same ids as one thread does, in turns of a
// thousand ids each, so that neighbouring turns walk shared paths at the
// same time: the entries end as the serial compressions leave them.
TEST(UnionFind, SharedCompressionLeavesTheSerialEntries) {
  struct Shape {
    std::string name;
    std::uint32_t ids;
    // Makes the classes, with paths many entries long.
    void (*unite)(UnionFind& uf, std::uint32_t ids);
  };
  const Shape shapes[] = {
      {"one reversed chain", 200'000,
       [](UnionFind& uf, std::uint32_t ids) {
         for (std::uint32_t k = ids - 1; k-- > 0;) uf.union_(k, k + 1);
       }},
      {"random classes", 200'000,
       [](UnionFind& uf, std::uint32_t ids) {
         std::mt19937 rng(11);
         for (std::uint32_t i = 0; i < ids; ++i) uf.union_(rng() % ids, rng() % (i + 1));
       }},
  };
  for (const Shape& shape : shapes) {
    for (const bool sparse : {false, true}) {
      UnionFind base;
      shape.unite(base, shape.ids);
      if (sparse) base.to_sparse();
      // Every id once, leaves and roots mixed, and beyond the entries.
      std::vector<std::uint32_t> order(shape.ids + 10);
      for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), std::mt19937(5));
      UnionFind serial = base;
      for (std::uint32_t id : order) serial.compress(id);
      const std::vector<std::uint32_t> expected = entries(serial);
      for (std::size_t threads : {2, 4, 8, 15}) {
        UnionFind shared = base;
        constexpr std::size_t kTurn = 1000;
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < threads; ++t) {
          workers.emplace_back([&, t] {
            for (std::size_t start = t * kTurn; start < order.size(); start += threads * kTurn) {
              for (std::size_t i = start; i < std::min(order.size(), start + kTurn); ++i) shared.compress_shared(order[i]);
            }
          });
        }
        for (std::thread& w : workers) w.join();
        EXPECT_TRUE(entries(shared) == expected)
            << shape.name << (sparse ? " (sparse)" : "") << " at " << threads << " threads";
      }
      // Every id was compressed: each entry is its root.
      for (std::uint32_t id = 0; id < serial.size(); ++id) ASSERT_EQ(expected[id], serial.find(expected[id])) << id;
    }
  }
}

// The sparse form against the dense one, step by step through unions,
// finds that halve paths, compressions and growth, turning to and fro on
// the way: the same results, entries and size throughout, ids beyond the
// entries included.
TEST(UnionFind, SparseEntriesAreTheDenseOnes) {
  struct Case {
    std::string name;
    std::uint32_t ids;    // drawn from [0, ids)
    std::uint32_t steps;  // random operations
    std::uint32_t turn;   // the sparse one turns its form every this many steps (0: never)
  };
  const Case cases[] = {
      {"thin unions over many ids", 1'000'000, 20'000, 0},
      {"dense unions, long paths", 3'000, 20'000, 0},
      {"turning to and fro", 50'000, 30'000, 2'500},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(23);
    UnionFind dense;
    UnionFind sparse;
    sparse.to_sparse();
    for (std::uint32_t step = 0; step < c.steps; ++step) {
      const std::uint32_t a = rng() % c.ids;
      const std::uint32_t b = rng() % c.ids;
      switch (rng() % 4) {
        case 0:
        case 1:
          ASSERT_EQ(sparse.union_(a, b), dense.union_(a, b)) << c.name << " step " << step;
          break;
        case 2:
          ASSERT_EQ(sparse.find_mut(a), dense.find_mut(a)) << c.name << " step " << step;
          break;
        default:
          sparse.compress(a);
          dense.compress(a);
          ASSERT_EQ(sparse.find(b), dense.find(b)) << c.name << " step " << step;
      }
      ASSERT_EQ(sparse.size(), dense.size()) << c.name << " step " << step;
      if (c.turn != 0 && step % c.turn == c.turn - 1) {
        if (sparse.dense()) {
          sparse.to_sparse();
        } else {
          sparse.to_dense();
        }
      }
    }
    EXPECT_TRUE(entries(sparse) == entries(dense)) << c.name;
    EXPECT_EQ(sparse.find(c.ids + 5), c.ids + 5) << c.name;
    sparse.to_dense();
    EXPECT_TRUE(entries(sparse) == entries(dense)) << c.name;
  }
}

// reserve_ids with its pieces on threads of their own, all at once, against
// find_mut's growth: the same entries and size, whether the ids fit in the
// storage or it grows (copying classes already made), and nothing for an
// id that has an entry.
TEST(UnionFind, EntriesMadeInPiecesAreThoseFindMutMakes) {
  struct Case {
    std::string name;
    std::uint32_t before;  // ids united first, in a chain of pairs
    std::uint32_t id;      // the id reserved
  };
  const Case cases[] = {
      {"from nothing", 0, 300'000},
      {"growing past the storage", 100'000, 1'000'000},
      {"within the storage", 200'000, 200'500},
      {"an id with an entry", 50'000, 10},
  };
  // Each piece on a thread of its own, started together.
  auto on_threads = [](std::size_t n, auto&& piece) {
    constexpr std::size_t kPieces = 7;
    std::vector<std::thread> threads;
    for (std::size_t p = 0; p < kPieces; ++p) {
      threads.emplace_back([&, p] { piece(n * p / kPieces, n * (p + 1) / kPieces); });
    }
    for (std::thread& t : threads) t.join();
  };
  for (const Case& c : cases) {
    UnionFind expected;
    for (std::uint32_t k = 1; k < c.before; k += 2) expected.union_(k, k - 1);
    UnionFind pieces = expected;
    (void)expected.find_mut(c.id);
    pieces.reserve_ids(c.id, on_threads);
    EXPECT_EQ(pieces.size(), expected.size()) << c.name;
    EXPECT_TRUE(entries(pieces) == entries(expected)) << c.name;
    // And they go on alike: the newest id joins an old class.
    EXPECT_EQ(pieces.union_(c.id, 1), expected.union_(c.id, 1)) << c.name;
    EXPECT_TRUE(entries(pieces) == entries(expected)) << c.name;
  }
}

}  // namespace union_find_test
}  // namespace sarvik
