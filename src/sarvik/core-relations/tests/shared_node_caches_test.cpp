// Shared node caches: which nodes share their indexes (same table and
// rows, while one is alive), reads counted per node, and many threads
// asking for the caches of a few nodes at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "sarvik/core-relations/free_join/shared_node_caches.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace shared_node_caches_test {

Subset dense(std::uint32_t start, std::uint32_t end) { return Subset(RowRange(RowId(start), RowId(end))); }

// The rows start, start + step, ... below end, as a list.
Subset listed(std::uint32_t start, std::uint32_t end, std::uint32_t step) {
  Subset out;
  for (std::uint32_t r = start; r < end; r += step) out.push(RowId(r));
  return out;
}

constexpr std::uint32_t kMany = SharedNodeCaches::kSharedRows;

TEST(SharedNodeCaches, NodesOfOneTableAndRowsShareTheirSlots) {
  struct Case {
    const char* what;
    TableId table_a, table_b;
    Subset rows_a, rows_b;
    bool shared;
  };
  const Case cases[] = {
      {"one dense run", TableId(0), TableId(0), dense(0, kMany), dense(0, kMany), true},
      {"one list in two vectors", TableId(0), TableId(0), listed(0, 3 * kMany, 3), listed(0, 3 * kMany, 3), true},
      {"another table", TableId(0), TableId(1), dense(0, kMany), dense(0, kMany), false},
      {"a shifted run of the same size", TableId(0), TableId(0), dense(0, kMany), dense(1, kMany + 1), false},
      {"lists of one size and ends differing inside", TableId(0), TableId(0), listed(0, 3 * kMany, 3),
       [] {
         Subset s;
         for (std::uint32_t r = 0; r < 3 * kMany; r += 3) s.push(RowId(r == 3 ? 4 : r));
         return s;
       }(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedNodeCaches caches;
    const std::shared_ptr<ColumnCache> a = caches.cache_for(c.table_a, c.rows_a, 2);
    const std::shared_ptr<ColumnCache> b = caches.cache_for(c.table_b, c.rows_b, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(&a->slot(ColumnId(1)) == &b->slot(ColumnId(1)), c.shared);
    EXPECT_EQ(a->size(), 2u);
    // Each node counts its own reads, shared or not.
    EXPECT_TRUE(a->first_unindexed_read());
    EXPECT_TRUE(b->first_unindexed_read());
    EXPECT_FALSE(a->first_unindexed_read());
    a->set_live_rows(7);
    EXPECT_EQ(b->live_rows().has_value(), c.shared);
  }
}

TEST(SharedNodeCaches, SmallNodesAndNodesNoLongerHeldGetCachesOfTheirOwn) {
  SharedNodeCaches caches;
  EXPECT_EQ(caches.cache_for(TableId(0), dense(0, kMany - 1), 2), nullptr);
  std::shared_ptr<ColumnCache> first = caches.cache_for(TableId(0), dense(0, kMany), 2);
  const ValueIndex& built = first->slot(ColumnId(0)).get_or_init([] { return ValueIndex::for_rows(0); });
  std::shared_ptr<ColumnCache> second = caches.cache_for(TableId(0), dense(0, kMany), 2);
  EXPECT_EQ(second->slot(ColumnId(0)).get(), &built);
  first.reset();
  second.reset();
  const std::shared_ptr<ColumnCache> third = caches.cache_for(TableId(0), dense(0, kMany), 2);
  EXPECT_EQ(third->slot(ColumnId(0)).get(), nullptr);
}

// Threads ask for the caches of four nodes (two of the same rows) and
// build a slot's index: while the callers hold their caches, each set of
// rows is indexed once and every caller reads that index.
TEST(SharedNodeCaches, ManyThreadsBuildEachSharedIndexOnce) {
  const std::size_t rounds = corvane::testing::stress_size(200, 20);
  const Subset nodes[] = {dense(0, kMany), listed(0, 2 * kMany, 2), dense(0, kMany), listed(1, 2 * kMany + 1, 2)};
  constexpr std::size_t kThreads = 8;
  for (std::size_t round = 0; round < rounds; ++round) {
    SharedNodeCaches caches;
    std::atomic<int> builds{0};
    std::vector<std::vector<std::shared_ptr<ColumnCache>>> held(kThreads);
    std::vector<std::vector<const ValueIndex*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t i = 0; i < 4; ++i) {
          const Subset& rows = nodes[(i + t) % 4];
          std::shared_ptr<ColumnCache> c = caches.cache_for(TableId(3), rows, 1);
          seen[t].push_back(&c->slot(ColumnId(0)).get_or_init([&] {
            builds.fetch_add(1);
            return ValueIndex::for_rows(rows.size());
          }));
          held[t].push_back(std::move(c));
        }
      });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(builds.load(), 3);
    EXPECT_EQ(seen[0][2], seen[0][0]);
    for (std::size_t t = 0; t < kThreads; ++t) {
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(seen[t][i], seen[0][(i + t) % 4]);
    }
  }
}

}  // namespace shared_node_caches_test
}  // namespace sarvik
