// Rebuilding sorted-writes tables against the union-find table: the staged
// writes of a changed row, key collisions, the incremental and full forms
// agreeing, and a rebuild loop giving the same rows at 1 and 15 threads.
#include <gtest/gtest.h>

#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/displaced_wrapper.h"
#include "sarvik/core-relations/sorted_writes_wrapper.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace table_rebuild_test {

std::vector<Value> vals(std::initializer_list<std::uint32_t> xs) {
  std::vector<Value> out;
  for (std::uint32_t x : xs) out.push_back(Value(x));
  return out;
}

// Keeps the row with the smaller last column.
std::shared_ptr<const MergeFn> min_last() {
  return std::make_shared<const MergeFn>(
      [](ExecutionState&, std::span<const Value> cur, std::span<const Value> staged, std::vector<Value>& out) {
        if (staged.back() >= cur.back()) return false;
        out.assign(staged.begin(), staged.end());
        return true;
      });
}

struct Db {
  WrappedTable uf = wrap_displaced(std::make_unique<DisplacedTable>());
  ExecutionState state;
  void unite(std::vector<std::array<std::uint32_t, 3>> rows) {
    {
      std::unique_ptr<MutationBuffer> buf = uf->new_buffer();
      for (auto r : rows) buf->stage_insert(vals({r[0], r[1], r[2]}));
    }
    uf->merge(state);
  }
  void stage(Table& t, std::vector<std::vector<Value>> rows) {
    {
      std::unique_ptr<MutationBuffer> buf = t.new_buffer();
      for (auto& r : rows) buf->stage_insert(r);
    }
    t.merge(state);
  }
};

TEST(TableRebuild, ChangedRowsAreStagedAgain) {
  Db db;
  // Key column 0, rebuild columns 0 and 1, sort column 2, value column 3.
  SortedWritesTable t(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  db.stage(t, {vals({3, 9, 5, 100}), vals({6, 1, 5, 50}), vals({7, 1, 5, 40})});
  db.unite({{4, 9, 6}, {6, 7, 6}});
  EXPECT_TRUE(t.apply_rebuild(TableId(0), db.uf, Value(8), db.state));
  // Nothing is visible before the merge.
  EXPECT_EQ(t.lookup(vals({3}), ColumnId(1)), Value(9));
  t.merge(db.state);
  auto row = t.get_row(vals({3}));
  ASSERT_TRUE(row);
  EXPECT_EQ(std::vector<Value>(row->first->begin(), row->first->end()), vals({3, 4, 8, 100}));
  // Key 7 moved onto key 6: the merge function kept the smaller value.
  EXPECT_EQ(t.lookup(vals({7}), ColumnId(3)), std::nullopt);
  EXPECT_EQ(t.lookup(vals({6}), ColumnId(3)), Value(40));
  EXPECT_EQ(t.len(), 2u);
  // Nothing left to canonicalise.
  EXPECT_FALSE(t.apply_rebuild(TableId(0), db.uf, Value(9), db.state));

  SortedWritesTable plain(1, 2, std::nullopt, {}, min_last());
  db.stage(plain, {vals({9, 9})});
  EXPECT_FALSE(plain.apply_rebuild(TableId(0), db.uf, Value(9), db.state));
}

// A table of n rows (k, k + 1, 0, k) and unions of ids below `unions`.
std::vector<std::vector<std::uint32_t>> rebuilt_rows(std::size_t threads, std::uint32_t n, std::uint32_t unions,
                                                     bool force_full) {
  ScopedThreadCount count(threads);
  Db db;
  SortedWritesTable t(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < n; ++k) rows.push_back(vals({k, k + 1, 0, k}));
  db.stage(t, rows);
  std::vector<std::array<std::uint32_t, 3>> us;
  for (std::uint32_t i = 0; i < unions; ++i) us.push_back({i * 7 % n, i * 13 % n + 1, 1});
  db.unite(us);
  // Passes while anything changes, one timestamp each.
  for (std::uint32_t ts = 2; ts < 10; ++ts) {
    bool changed = force_full ? t.rebuild_full(*db.uf->rebuilder(t.rebuild_columns()), Value(ts), db.state)
                              : t.apply_rebuild(TableId(0), db.uf, Value(ts), db.state);
    t.merge(db.state);
    if (!changed) break;
  }
  std::vector<std::vector<std::uint32_t>> out;
  t.scan_generic(t.all().as_view(), [&](RowId, std::span<const Value> v) {
    out.push_back({v[0].raw(), v[1].raw(), v[2].raw(), v[3].raw()});
  });
  return out;
}

TEST(TableRebuild, IncrementalAndFullAgreeAtOneAndFifteenThreads) {
  const std::uint32_t n = static_cast<std::uint32_t>(corvane::testing::stress_size(100000, 30000));
  auto incremental = rebuilt_rows(1, n, 500, false);
  auto full = rebuilt_rows(1, n, 500, true);
  EXPECT_EQ(incremental.size(), full.size());
  std::sort(incremental.begin(), incremental.end());
  std::sort(full.begin(), full.end());
  EXPECT_TRUE(incremental == full);
  // The rows in store order, the same at both thread counts, for both
  // strategies (many unions choose the full form).
  EXPECT_TRUE(rebuilt_rows(1, n, 500, false) == rebuilt_rows(15, n, 500, false));
  EXPECT_TRUE(rebuilt_rows(1, n, n / 2, false) == rebuilt_rows(15, n, n / 2, false));
}

}  // namespace table_rebuild_test
}  // namespace sarvik
