// Dropping staged batches on the pool: every item's storage is released
// exactly once, by whichever thread runs its chunk, and the list ends empty
// at every thread count, below and above the row count that sends the drop
// to the pool.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/drop_on_pool.h"
#include "sarvik/core-relations/row_buffer.h"

namespace sarvik {
namespace drop_on_pool_test {

// A batch like a merge's: a row buffer some thread filled, and a count of
// the releases that reached it, shared so that it outlives the list.
struct Batch {
  std::optional<RowBuffer> rows;
  std::shared_ptr<std::atomic<int>> released;
};

std::vector<Batch> batches(std::size_t n, std::vector<std::shared_ptr<std::atomic<int>>>& counts) {
  std::vector<Batch> out;
  for (std::size_t i = 0; i < n; ++i) {
    Batch b{RowBuffer(2), std::make_shared<std::atomic<int>>(0)};
    for (std::uint32_t r = 0; r < 300; ++r) b.rows->add_row(std::vector<Value>{Value(r), Value(r + 1)});
    counts.push_back(b.released);
    out.push_back(std::move(b));
  }
  return out;
}

TEST(DropOnPool, ReleasesEveryItemOnceAtEveryThreadCount) {
  struct Case {
    std::size_t items;
    std::size_t rows;
    std::size_t chunk;
    bool on_pool;  // with threads to spare
  };
  const Case cases[] = {
      {1000, kDropParallelRows + 1, kDropChunk, true},  // many chunks, the last one short
      {64, kDropParallelRows + 1, 1, true},             // one item per chunk, as the shards' work
      {1000, kDropParallelRows, kDropChunk, false},     // too few rows: the caller drops them
      {kDropChunk, kDropParallelRows + 1, kDropChunk, false},  // one chunk: the caller drops them
      {0, kDropParallelRows + 1, kDropChunk, false},
  };
  for (std::size_t threads : {1, 4, 15}) {
    ScopedThreadCount count(threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << c.items << " items, " << c.rows << " rows");
      // Each round's releases run while the pool still holds the batches
      // of the round before: repeated, as a saturation drops a merge's
      // batches after every merge.
      for (int round = 0; round < 3; ++round) {
        std::vector<std::shared_ptr<std::atomic<int>>> counts;
        std::vector<Batch> items = batches(c.items, counts);
        drop_on_pool(items, c.rows, c.chunk, [](Batch& b) {
          b.rows->free_storage();
          b.released->fetch_add(1, std::memory_order_relaxed);
        });
        EXPECT_TRUE(items.empty());
        const int expected = c.on_pool && threads > 1 ? 1 : 0;
        for (const auto& n : counts) ASSERT_EQ(n->load(), expected);
      }
    }
  }
}

TEST(DropOnPool, AFreedRowBufferIsEmptyAndUsable) {
  RowBuffer rows(3);
  for (std::uint32_t r = 0; r < 1000; ++r) rows.add_row(std::vector<Value>{Value(r), Value(r), Value(r)});
  rows.free_storage();
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(rows.raw().capacity(), 0u);
  EXPECT_EQ(rows.add_row(std::vector<Value>{Value(4), Value(5), Value(6)}), RowId(0));
  EXPECT_EQ(rows.get_row(RowId(0))[2], Value(6));
}

}  // namespace drop_on_pool_test
}  // namespace sarvik
