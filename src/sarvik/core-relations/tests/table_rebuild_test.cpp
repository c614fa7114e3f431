// Rebuilding sorted-writes tables against the union-find table: the staged
// writes of a changed row, key collisions, the incremental and full forms
// agreeing, the incremental form's parallel and sequential paths agreeing
// on a small table, a small table's pass after a few unions agreeing with a
// full one (its columns' ranges of values turning ids away), a scan
// passing whole chunks of rows that hold no displaced id, and a rebuild loop giving the same rows at 1 and 15 threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/displaced_wrapper.h"
#include "sarvik/core-relations/sorted_writes_wrapper.h"
#include "support/tests/stress_size.h"

namespace sarvik {

// Forces one form of the incremental rebuild, whatever the table's size,
// and with `scan` set, one way of finding the rows under the displaced ids
// (every union-find row's, or those of `updates`).
struct SortedWritesTableTestPeer {
  static bool incremental(SortedWritesTable& t, const WrappedTable& uf, Value ts, ExecutionState& state,
                          bool parallel, std::optional<bool> scan = std::nullopt,
                          std::optional<Subset> updates = std::nullopt) {
    using Lookup = SortedWritesTable::RowLookup;
    std::unique_ptr<Rebuilder> rebuilder = uf->rebuilder(t.rebuild_columns());
    if (!updates) updates = uf->all();
    return t.rebuild_incremental(
        *rebuilder, uf, updates->as_view(), ts, state,
        parallel ? SortedWritesTable::IncrementalForm::kParallel : SortedWritesTable::IncrementalForm::kSequential,
        !scan ? Lookup::kBySize : *scan ? Lookup::kScan : Lookup::kIndex);
  }
};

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
// The rows of a table of four columns, in row order.
std::vector<std::vector<std::uint32_t>> rows_of(const SortedWritesTable& t) {
  std::vector<std::vector<std::uint32_t>> out;
  t.scan_generic(t.all().as_view(), [&](RowId, std::span<const Value> v) {
    out.push_back({v[0].raw(), v[1].raw(), v[2].raw(), v[3].raw()});
  });
  return out;
}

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
  return rows_of(t);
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

// Three incremental passes over a 40-row table in one form; each pass's
// change flag, then the rows in store order (timestamps included).
struct Passes {
  std::vector<bool> changed;
  std::vector<std::vector<std::uint32_t>> rows;
  friend bool operator==(const Passes&, const Passes&) = default;
};

Passes incremental_passes(std::size_t threads, bool parallel) {
  ScopedThreadCount count(threads);
  Db db;
  SortedWritesTable t(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < 40; ++k) rows.push_back(vals({k, (k * 7 + 3) % 40, 0, 100 - k}));
  db.stage(t, rows);
  // Chains (30 -> 20 -> 10), keys that collide after the union (12 and 2,
  // 35 and 5), and ids that appear only in the value column (3, 17).
  db.unite({{20, 30, 1}, {10, 20, 1}, {2, 12, 1}, {5, 35, 1}, {17, 3, 1}, {1, 39, 1}});
  Passes out;
  for (std::uint32_t ts = 2; ts < 5; ++ts) {
    out.changed.push_back(SortedWritesTableTestPeer::incremental(t, db.uf, Value(ts), db.state, parallel));
    t.merge(db.state);
  }
  out.rows = rows_of(t);
  return out;
}

TEST(TableRebuild, ParallelIncrementalFormEqualsTheSequentialOne) {
  const Passes sequential = incremental_passes(1, false);
  // The unions did change rows, and six keys merged away (30, 20, 12, 35,
  // 39, and one of 3 and 17).
  ASSERT_TRUE(sequential.changed.at(0));
  EXPECT_EQ(sequential.rows.size(), 34u);
  EXPECT_TRUE(incremental_passes(1, true) == sequential);
  EXPECT_TRUE(incremental_passes(15, true) == sequential);
  EXPECT_TRUE(incremental_passes(15, false) == sequential);
}

// The steps of a case where rows go stale between incremental rebuilds, on
// one table keyed by its first column: each rebuild follows a union of one
// displaced id, finds the rows under it by a scan or through the index as
// bit `step` of `scans` says, and is merged; `remove` merges the removal of
// a range of keys.
struct StaleRowSteps {
  StaleRowSteps(std::size_t threads, bool parallel, unsigned scans)
      : count(threads), parallel(parallel), scans(scans) {}

  void rebuild_after(std::uint32_t kept, std::uint32_t displaced) {
    const std::size_t before = db.uf->all().size();
    db.unite({{kept, displaced, 2 * step + 1}});
    out.changed.push_back(SortedWritesTableTestPeer::incremental(t, db.uf, Value(2 * step + 2), db.state, parallel,
                                                                 ((scans >> step) & 1) != 0,
                                                                 db.uf->updates_since(before)));
    t.merge(db.state);
    ++step;
  }
  void remove(std::uint32_t from, std::uint32_t to) {
    {
      std::unique_ptr<MutationBuffer> buf = t.new_buffer();
      for (std::uint32_t k = from; k < to; ++k) buf->stage_remove(vals({k}));
    }
    t.merge(db.state);
  }
  Passes passes() {
    out.rows = rows_of(t);
    return out;
  }

  ScopedThreadCount count;
  Db db;
  SortedWritesTable t{1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last()};
  bool parallel;
  unsigned scans;
  std::uint32_t step = 0;
  Passes out;
};

// Four incremental rebuilds, each after unions displacing one id, with the
// rows under the ids found by a scan or through the index as `scans` says
// (bit i for rebuild i). Rows go stale between them: a change is reported
// for an id whose only row was seen live by an earlier rebuild and has gone
// stale since (its key, the displaced id, is overwritten), and none for an
// id whose only row went stale before any rebuild saw it.
Passes passes_with_stale_rows(std::size_t threads, bool parallel, unsigned scans) {
  StaleRowSteps run(threads, parallel, scans);
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < 40; ++k) rows.push_back(vals({k, k + 100, 0, k}));
  run.db.stage(run.t, rows);
  run.rebuild_after(1, 39);  // key 39 moves onto key 1, which keeps its row
  run.remove(5, 6);
  run.db.stage(run.t, {vals({200, 300, 2, 1}), vals({60, 160, 2, 1})});
  run.remove(200, 201);
  run.rebuild_after(2, 5);  // key 5's row went stale after the first rebuild
  run.remove(60, 61);
  run.rebuild_after(199, 200);  // key 200's row went stale before any
  run.rebuild_after(59, 60);    // key 60's row was seen by the second rebuild
  return run.passes();
}

TEST(TableRebuild, ScanAndIndexReportTheSameChangesForStaleRows) {
  const Passes by_index = passes_with_stale_rows(1, false, 0);
  EXPECT_EQ(by_index.changed, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(by_index.rows.size(), 38u);
  for (unsigned scans = 0; scans < 16; ++scans) {
    EXPECT_TRUE(passes_with_stale_rows(1, false, scans) == by_index) << "scans " << scans;
    EXPECT_TRUE(passes_with_stale_rows(15, true, scans) == by_index) << "scans " << scans << " in parallel";
  }
}

// Three incremental rebuilds, by scan or through the index as `scans` says,
// where the counted rows holding each displaced id went stale not by a
// removal of a few keys but in merges that at 15 threads work their shards
// out on the pool: a row replaced by the merge function (in a merge of
// thousands of new rows), and rows removed in a merge of thousands of
// removals. Each id is held by no live row, and by no row added since it
// was counted, so only the rows seen live report the change.
Passes passes_with_rows_stale_in_large_merges(std::size_t threads, unsigned scans) {
  StaleRowSteps run(threads, threads > 1, scans);
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < 40; ++k) rows.push_back(vals({k, k + 100, 0, 50}));
  for (std::uint32_t k = 1000; k < 4000; ++k) rows.push_back(vals({k, k + 10000, 0, 50}));
  run.db.stage(run.t, rows);
  run.rebuild_after(1, 39);
  // Key 7's counted row is replaced by a cheaper one among 2100 new rows,
  // and the replacement removed before any rebuild sees it.
  std::vector<std::vector<Value>> more{vals({7, 107, 2, 1})};
  for (std::uint32_t k = 5000; k < 7100; ++k) more.push_back(vals({k, k + 10000, 2, 50}));
  run.db.stage(run.t, more);
  run.remove(7, 8);
  run.rebuild_after(3, 7);
  // 2100 counted rows removed in one merge, too few stale rows to renumber.
  run.remove(1000, 3100);
  run.rebuild_after(2, 1005);
  return run.passes();
}

TEST(TableRebuild, RowsStaleInLargeMergesReportTheirChangeByScanAndIndex) {
  const Passes by_index = passes_with_rows_stale_in_large_merges(1, 0);
  EXPECT_EQ(by_index.changed, (std::vector<bool>{true, true, true}));
  for (unsigned scans = 0; scans < 8; ++scans) {
    EXPECT_TRUE(passes_with_rows_stale_in_large_merges(1, scans) == by_index) << "scans " << scans;
    EXPECT_TRUE(passes_with_rows_stale_in_large_merges(15, scans) == by_index) << "scans " << scans << " at 15 threads";
  }
}

// Two incremental rebuilds with a renumbering between them (most keys
// removed): the row of key 5 has the same number before and after it, was
// counted by the first rebuild under the old numbering and goes stale after
// the renumbering, before any rebuild counts it, so the second rebuild
// reports no change for 5 whichever way it finds rows.
Passes passes_across_a_renumbering(std::size_t threads, unsigned scans) {
  StaleRowSteps run(threads, threads > 1, scans);
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < 40; ++k) rows.push_back(vals({k, k + 100, 0, 50}));
  run.db.stage(run.t, rows);
  run.rebuild_after(1, 39);
  const std::uint64_t major = run.t.version().major;
  run.remove(10, 38);
  EXPECT_NE(run.t.version().major, major) << "the removals were to renumber the rows";
  run.remove(5, 6);
  run.rebuild_after(2, 5);
  return run.passes();
}

TEST(TableRebuild, RowsCountedBeforeARenumberingNoLongerCount) {
  const Passes by_index = passes_across_a_renumbering(1, 0);
  EXPECT_EQ(by_index.changed, (std::vector<bool>{true, false}));
  for (unsigned scans = 0; scans < 4; ++scans) {
    EXPECT_TRUE(passes_across_a_renumbering(1, scans) == by_index) << "scans " << scans;
    EXPECT_TRUE(passes_across_a_renumbering(15, scans) == by_index) << "scans " << scans << " at 15 threads";
  }
}

// Five incremental rebuilds, by scan or through the index as `scans` says,
// over a table of more than one whole chunk of scanned rows, where a scan
// passes a whole chunk whose values all lie below the displaced ids: the
// largest value of a chunk counts a counted row gone stale by its record
// (key 300000, counted in chunk 0 and removed), a chunk still filling at
// one scan is read again at the next (keys 500000 on, added to chunk 1),
// and a renumbering forgets what was known of the chunks (key 500020,
// moved into chunk 0 below values that were all smaller).
Passes passes_over_whole_chunks(std::size_t threads, unsigned scans) {
  StaleRowSteps run(threads, threads > 1, scans);
  auto keys = [&](std::uint32_t from, std::uint32_t to) {
    std::vector<std::vector<Value>> rows;
    for (std::uint32_t k = from; k < to; ++k) rows.push_back(vals({k, k + 1, 2 * run.step, 50}));
    run.db.stage(run.t, rows);
  };
  const std::uint32_t chunk = 16384;
  keys(0, chunk - 2);
  run.db.stage(run.t, {vals({200000, 1, 0, 50}), vals({300000, 1, 0, 50})});
  keys(20000, 24000);
  run.remove(200000, 200001);  // stale before any rebuild counts it
  run.rebuild_after(1, 3);
  run.remove(300000, 300001);
  run.rebuild_after(2, 300000);
  run.rebuild_after(5, 200000);
  keys(500000, 513000);
  run.rebuild_after(6, 500010);
  const std::uint64_t major = run.t.version().major;
  run.remove(0, 24000);
  EXPECT_NE(run.t.version().major, major) << "the removals were to renumber the rows";
  run.rebuild_after(7, 500020);
  return run.passes();
}

TEST(TableRebuild, ScanPassesOnlyWholeChunksBelowTheDisplacedIds) {
  const Passes by_index = passes_over_whole_chunks(1, 0);
  EXPECT_EQ(by_index.changed, (std::vector<bool>{true, true, false, true, true}));
  for (unsigned scans = 0; scans < 32; ++scans) {
    EXPECT_TRUE(passes_over_whole_chunks(1, scans) == by_index) << "scans " << scans;
    EXPECT_TRUE(passes_over_whole_chunks(15, scans) == by_index) << "scans " << scans << " at 15 threads";
  }
}

// A table large enough for the scan to run on the pool, rebuilt over
// rounds of unions with keys removed between them, every rebuild by a scan
// or every one through the index; each round's change flag, then the rows.
Passes large_passes(std::size_t threads, bool scan) {
  ScopedThreadCount count(threads);
  const std::uint32_t n = static_cast<std::uint32_t>(corvane::testing::stress_size(60000, 20000));
  Db db;
  SortedWritesTable t(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < n; ++k) rows.push_back(vals({k, (k * 7 + 3) % n, 0, k}));
  db.stage(t, rows);
  Passes out;
  for (std::uint32_t round = 0; round < 4; ++round) {
    {
      std::unique_ptr<MutationBuffer> buf = t.new_buffer();
      for (std::uint32_t i = 0; i < 50; ++i) buf->stage_remove(vals({(round * 977 + i * 131) % n}));
    }
    t.merge(db.state);
    const std::size_t before = db.uf->all().size();
    std::vector<std::array<std::uint32_t, 3>> us;
    for (std::uint32_t i = 0; i < 40; ++i) {
      const std::uint32_t a = (round * 389 + i * 61) % n;
      const std::uint32_t b = (round * 977 + i * 131) % n;  // some of them keys just removed
      if (a != b) us.push_back({std::min(a, b), std::max(a, b), 2 * round + 1});
    }
    db.unite(us);
    out.changed.push_back(SortedWritesTableTestPeer::incremental(t, db.uf, Value(2 * round + 2), db.state, threads > 1,
                                                                 scan, db.uf->updates_since(before)));
    t.merge(db.state);
  }
  out.rows = rows_of(t);
  return out;
}

TEST(TableRebuild, ScanOnThePoolFindsWhatTheIndexDoes) {
  const Passes by_index = large_passes(1, false);
  EXPECT_TRUE(large_passes(1, true) == by_index);
  EXPECT_TRUE(large_passes(15, true) == by_index);
  EXPECT_TRUE(large_passes(15, false) == by_index);
}

TEST(TableRebuild, ScansUntilTheyCostWhatTheIndexWould) {
  struct Case {
    std::size_t rows, displaced, unindexed, scanned;
    bool scan;
  };
  const Case cases[] = {
      // The index up to date: a lookup costs less than a scan.
      {1000000, 1, 0, 0, false},
      {1000000, 62500, 0, 0, false},
      {1000000, 62501, 0, 0, true},
      // Far behind: scans until they have cost what catching up would.
      {1000000, 1, 1000000, 0, true},
      {1000000, 1, 1000000, 15000015, true},
      {1000000, 1, 1000000, 15000016, false},
      // A table that grew by a sixteenth since the index was last used.
      {1000000, 1, 62499, 0, false},
      {1000000, 1, 62500, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rebuild_by_scan(c.rows, c.displaced, c.unindexed, c.scanned), c.scan)
        << c.rows << " rows, " << c.displaced << " displaced, " << c.unindexed << " unindexed, " << c.scanned
        << " scanned";
  }
}

TEST(TableRebuild, IncrementalOnlyForLargeTablesWithFewDisplacedIds) {
  struct Case {
    std::size_t rows, displaced, threads;
    bool incremental;
  };
  const Case cases[] = {
      {10001, 1250, 1, true},         {10001, 1251, 1, false},       {10000, 1, 1, false},
      {10001, 1250, 15, true},        {1000000, 10001, 1, true},     {81928191, 10001, 15, false},
      {81928192, 10001, 15, true},    {81928192, 10001, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rebuild_incrementally(c.rows, c.displaced, c.threads), c.incremental)
        << c.rows << " rows, " << c.displaced << " displaced, " << c.threads << " threads";
  }
}

// The table's rows, sorted.
std::vector<std::vector<std::uint32_t>> sorted_rows(const SortedWritesTable& t) {
  std::vector<std::vector<std::uint32_t>> out = rows_of(t);
  std::sort(out.begin(), out.end());
  return out;
}

// Clearing the union-find table renumbers its rows, so the next rebuild
// reads all of them again rather than those past the count it saw last.
TEST(TableRebuild, ClearedUnionFindIsReadAgainInFull) {
  const std::uint32_t n = 20000;  // large enough for the incremental form
  Db db;
  SortedWritesTable t(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < n; ++k) rows.push_back(vals({k, k + 1, 0, k}));
  db.stage(t, rows);
  db.unite({{1, 2, 1}, {3, 4, 1}, {5, 6, 1}, {7, 8, 1}});
  EXPECT_TRUE(t.apply_rebuild(TableId(0), db.uf, Value(2), db.state));
  t.merge(db.state);

  // The same table rebuilt against a fresh union-find table.
  Db fresh;
  SortedWritesTable u(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  for (std::uint32_t ts : {0u, 2u}) {  // one merge per sort value, ascending
    std::vector<std::vector<Value>> now;
    for (const auto& r : sorted_rows(t)) {
      if (r[2] == ts) now.push_back(vals({r[0], r[1], r[2], r[3]}));
    }
    fresh.stage(u, now);
  }
  ASSERT_TRUE(sorted_rows(t) == sorted_rows(u));

  db.uf->clear();
  const std::vector<std::array<std::uint32_t, 3>> again = {{10, 11, 3}, {12, 13, 3}, {14, 15, 3}};
  db.unite(again);
  fresh.unite(again);
  EXPECT_TRUE(t.apply_rebuild(TableId(0), db.uf, Value(4), db.state));
  EXPECT_TRUE(u.apply_rebuild(TableId(0), fresh.uf, Value(4), fresh.state));
  t.merge(db.state);
  u.merge(fresh.state);
  EXPECT_TRUE(sorted_rows(t) == sorted_rows(u));
  EXPECT_EQ(t.lookup(vals({10}), ColumnId(1)), Value(10));  // row (10, 11) now names 10
}

// Rows added after a full pass may hold ids displaced before it: a later
// pass with no new union still canonicalises them, staging what a pass over
// every row would, and a pass with nothing added and nothing displaced
// stages nothing.
TEST(TableRebuild, PassWithoutNewUnionsStillCanonicalisesAddedRows) {
  Db db;
  SortedWritesTable t(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  SortedWritesTable reference(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  auto rebuild_both = [&](std::uint32_t ts) {
    const bool changed = t.apply_rebuild(TableId(0), db.uf, Value(ts), db.state);
    EXPECT_EQ(changed, reference.rebuild_full(*db.uf->rebuilder(reference.rebuild_columns()), Value(ts), db.state));
    t.merge(db.state);
    reference.merge(db.state);
    return changed;
  };
  auto store_rows = [](const SortedWritesTable& table) {
    std::vector<std::vector<std::uint32_t>> out;
    table.scan_generic(table.all().as_view(), [&](RowId, std::span<const Value> v) {
      out.push_back({v[0].raw(), v[1].raw(), v[2].raw(), v[3].raw()});
    });
    return out;
  };
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < 40; ++k) rows.push_back(vals({k, k + 1, 0, k}));
  db.stage(t, rows);
  db.stage(reference, rows);
  db.unite({{4, 9, 1}, {6, 7, 1}});
  EXPECT_TRUE(rebuild_both(2));

  const std::vector<std::vector<Value>> added = {vals({50, 9, 2, 1}), vals({51, 4, 2, 2}), vals({7, 52, 2, 3})};
  db.stage(t, added);
  db.stage(reference, added);
  EXPECT_TRUE(rebuild_both(3));
  EXPECT_EQ(store_rows(t), store_rows(reference));
  EXPECT_EQ(t.lookup(vals({50}), ColumnId(1)), Value(4));
  EXPECT_EQ(t.lookup(vals({6}), ColumnId(1)), Value(52));
  EXPECT_FALSE(rebuild_both(4));
  EXPECT_EQ(store_rows(t), store_rows(reference));
}

// A step of unions and added rows, and whether the rebuild after it
// changes the table.
struct RebuildStep {
  const char* what;
  std::vector<std::array<std::uint32_t, 3>> unions;
  std::vector<std::vector<Value>> added;
  bool changed;
};

// A table of `rows` rebuilt after `first` (unions before any rebuild) and
// after each step, checked against a pass over every row of a copy of it:
// the change and the rows, in store order. The rows at the end.
std::vector<std::vector<std::uint32_t>> rebuilt_like_a_full_pass(std::size_t threads,
                                                                 const std::vector<std::vector<Value>>& rows,
                                                                 const RebuildStep& first,
                                                                 const std::vector<RebuildStep>& steps,
                                                                 bool kept_values = false) {
  ScopedThreadCount thread_count(threads);
  Db db;
  SortedWritesTable t(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  if (kept_values) t.set_rows_from_kept_values();
  SortedWritesTable reference(1, 4, ColumnId(2), {ColumnId(0), ColumnId(1)}, min_last());
  db.stage(t, rows);
  db.stage(reference, rows);
  // The first step is the one rebuild before any other, at time 1.
  std::uint32_t ts = 1;
  auto check = [&](const RebuildStep& step) {
    SCOPED_TRACE(step.what);
    if (!step.unions.empty()) db.unite(step.unions);
    if (!step.added.empty()) {
      db.stage(t, step.added);
      db.stage(reference, step.added);
    }
    const bool changed = t.apply_rebuild(TableId(0), db.uf, Value(ts), db.state);
    EXPECT_EQ(changed, step.changed);
    EXPECT_EQ(changed, reference.rebuild_full(*db.uf->rebuilder(reference.rebuild_columns()), Value(ts), db.state));
    t.merge(db.state);
    reference.merge(db.state);
    EXPECT_TRUE(rows_of(t) == rows_of(reference));
    ++ts;
  };
  check(first);
  for (const RebuildStep& step : steps) check(step);
  return rows_of(t);
}

// As above for a table of `count` rows (k, k + 1, 0, k) first rebuilt
// before any union.
std::vector<std::vector<std::uint32_t>> rebuilt_like_a_full_pass(std::size_t threads, std::uint32_t count,
                                                                 const std::vector<RebuildStep>& steps,
                                                                 bool kept_values = false) {
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < count; ++k) rows.push_back(vals({k, k + 1, 0, k}));
  return rebuilt_like_a_full_pass(threads, rows, {"before any union", {}, {}, false}, steps, kept_values);
}

// A small table whose two rebuild columns hold values far apart, rebuilt
// first after unions (tested against every displaced id), then after steps
// whose few ids each column's range of values turns away or not: between
// the ranges, at the ends of one, and in a row added after the ranges
// were first taken. Each step agrees with a full pass.
TEST(TableRebuild, ColumnRangesStageWhatAFullPassWould) {
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k < 100; ++k) rows.push_back(vals({1000 + k, 5000 + k, 0, k}));
  const RebuildStep first = {"unions before the first rebuild, one id held", {{1, 2000, 1}, {2, 1050, 1}}, {}, true};
  const std::vector<RebuildStep> steps = {
      {"ids between the two columns' ranges", {{3, 3000, 2}, {4, 3001, 2}}, {}, false},
      {"an id at the top of the second column's range alone", {{5, 5099, 3}}, {}, true},
      {"an id at the bottom of the first column's range", {{6, 1000, 4}}, {}, true},
      {"a row added far above both ranges, and an id no row holds", {{9, 2500, 5}}, {vals({7000, 7500, 5, 1})}, false},
      {"an id the added row alone holds", {{10, 7500, 6}}, {}, true},
  };
  for (std::size_t threads : {1u, 15u}) rebuilt_like_a_full_pass(threads, rows, first, steps);
}

// A small table rebuilt after a few unions stages what a pass over every
// row would: its rows seen by the last pass that hold a displaced id in any
// rebuild column, the rows added since (which may hold ids displaced
// before), and nothing for an id no row holds.
TEST(TableRebuild, FewUnionsAfterAFullPassStageWhatAFullPassWould) {
  const std::vector<RebuildStep> steps = {
      {"one id, held by a first and a second column", {{20, 3, 2}}, {}, true},
      {"rows added holding an id displaced before, and a new union",
       {{30, 5, 3}},
       {vals({60, 20, 3, 1}), vals({61, 62, 3, 2})},
       true},
      {"an id no row holds", {{1000, 999, 4}}, {}, false},
      {"a representative displaced in its turn", {{5, 2, 5}, {62, 1, 5}}, {}, true},
      {"nothing displaced, nothing added", {}, {}, false},
  };
  rebuilt_like_a_full_pass(1, 200, steps);
}

// Steps of unions and added rows on a table large enough for the
// incremental form: many ids displaced above every row the table held
// (nothing to stage), above its settled rows only while an added row holds
// one displaced before (that row alone is restaged), and one held by a
// row. Each step agrees with a full pass, and the rows are the same at 1
// and 15 threads.
TEST(TableRebuild, UnionsAboveEveryRowStageWhatAFullPassWould) {
  auto many = [](std::uint32_t from, std::vector<std::array<std::uint32_t, 3>> also = {}) {
    for (std::uint32_t i = 0; i < 4000; ++i) also.push_back({from + 2 * i, from + 2 * i + 1, 0});
    return also;
  };
  auto stamped = [](std::vector<std::array<std::uint32_t, 3>> unions, std::uint32_t ts) {
    for (auto& u : unions) u[2] = ts;
    return unions;
  };
  const std::vector<RebuildStep> steps = {
      {"a few old ids: the incremental form", {{5, 9, 2}}, {}, true},
      {"rows holding new ids, and many ids displaced above them",
       stamped(many(40000), 3),
       {vals({30000, 30001, 3, 1}), vals({30002, 30003, 3, 2})},
       false},
      {"many ids, one of them held by a row", stamped(many(50000, {{100, 30003, 0}}), 4), {}, true},
      {"after a full pass, an added row holding an id displaced before",
       stamped(many(60000), 5),
       {vals({30010, 40001, 5, 3}), vals({30011, 30012, 5, 4})},
       true},
      {"many ids above every row, after a full pass", stamped(many(70000), 6), {}, false},
  };
  const std::vector<std::vector<std::uint32_t>> one = rebuilt_like_a_full_pass(1, 20000, steps);
  EXPECT_TRUE(one == rebuilt_like_a_full_pass(15, 20000, steps));
}

// Rows of a table written from kept values may hold an id displaced
// before the last rebuild (a value read before a union and written later,
// as a scheduler's kept matches are): the next rebuild canonicalises them
// whether or not anything was displaced since, in a table small enough to
// be passed over in full and in one just large enough for the incremental
// form.
TEST(TableRebuild, RowsAddedAfterARebuildHoldingAnIdDisplacedBeforeAreCanonicalised) {
  const std::vector<RebuildStep> steps = {
      {"a union of two old ids", {{5, 9, 2}}, {}, true},
      {"a row holding the displaced id, and no union since", {}, {vals({20000, 9, 3, 1})}, true},
      {"a row holding it, and a union of ids no row holds", {{30000, 30001, 4}}, {vals({9, 20001, 4, 2})}, true},
      {"nothing displaced, nothing added", {}, {}, false},
  };
  for (std::uint32_t rows : {9000u, 10001u}) {
    for (std::size_t threads : {1u, 15u}) {
      SCOPED_TRACE(testing::Message() << rows << " rows, " << threads << " threads");
      rebuilt_like_a_full_pass(threads, rows, steps, true);
    }
  }
  // More added rows than a small table holds, which several threads
  // canonicalise in chunks: every other one holds the displaced id, and
  // the rows staged are those of one thread.
  std::vector<std::vector<Value>> many;
  for (std::uint32_t k = 0; k < 12000; ++k) many.push_back(vals({40000 + k, k % 2 == 0 ? 9u : 40000 + k, 3, k}));
  const std::vector<RebuildStep> long_step = {
      {"a union of two old ids", {{5, 9, 2}}, {}, true},
      {"many rows, half holding the displaced id", {}, many, true},
  };
  const auto one = rebuilt_like_a_full_pass(1, 10001, long_step, true);
  EXPECT_TRUE(one == rebuilt_like_a_full_pass(15, 10001, long_step, true));
}

// A chain of unions, each new smaller id on top of the ones before: the
// union-find table finds the root through the whole chain by a loop, and a
// full rebuild turns every id of the chain into it.
TEST(TableRebuild, DeepChainRebuildsToItsRoot) {
  const std::uint32_t depth = static_cast<std::uint32_t>(corvane::testing::stress_size(1000000, 200000));
  Db db;
  std::vector<std::array<std::uint32_t, 3>> chain;
  for (std::uint32_t k = depth; k-- > 0;) chain.push_back({k, k + 1, 1});
  db.unite(chain);
  EXPECT_EQ(db.uf->lookup(vals({depth}), ColumnId(1)), Value(0));

  // Key k, rebuilt column k, sort column, value.
  SortedWritesTable t(1, 4, ColumnId(2), {ColumnId(1)}, min_last());
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t k = 0; k <= depth; ++k) rows.push_back(vals({k, k, 0, k}));
  db.stage(t, rows);
  EXPECT_TRUE(t.rebuild_full(*db.uf->rebuilder(t.rebuild_columns()), Value(2), db.state));
  t.merge(db.state);
  EXPECT_EQ(t.len(), depth + 1u);
  std::size_t nonzero = 0;
  t.scan_generic(t.all().as_view(), [&](RowId, std::span<const Value> v) { nonzero += v[1] != Value(0); });
  EXPECT_EQ(nonzero, 0u);
}

}  // namespace table_rebuild_test
}  // namespace sarvik
