// The sorted-writes table: its reads, staged writes and merges, the run
// list, compaction, clear and copies, and that a merge gives the same rows
// in the same order at 1 and at 15 threads.
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/sorted_writes_wrapper.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace sorted_writes_table_test {

std::vector<Value> vals(std::initializer_list<std::uint32_t> xs) {
  std::vector<Value> out;
  for (std::uint32_t x : xs) out.push_back(Value(x));
  return out;
}

std::vector<std::uint32_t> raw(std::span<const Value> xs) {
  std::vector<std::uint32_t> out;
  for (Value v : xs) out.push_back(v.raw());
  return out;
}

// Replaces the row when the staged value (last column) is smaller.
std::shared_ptr<const MergeFn> min_merge() {
  return std::make_shared<const MergeFn>(
      [](ExecutionState&, std::span<const Value> cur, std::span<const Value> staged, std::vector<Value>& out) {
        if (staged.back() >= cur.back()) return false;
        out.assign(staged.begin(), staged.end());
        return true;
      });
}

// Always takes the staged row, even when it equals the current one.
std::shared_ptr<const MergeFn> replace_merge() {
  return std::make_shared<const MergeFn>(
      [](ExecutionState&, std::span<const Value>, std::span<const Value> staged, std::vector<Value>& out) {
        out.assign(staged.begin(), staged.end());
        return true;
      });
}

std::shared_ptr<const MergeFn> keep_merge() {
  return std::make_shared<const MergeFn>(
      [](ExecutionState&, std::span<const Value>, std::span<const Value>, std::vector<Value>&) { return false; });
}

struct Staged {
  std::vector<std::vector<Value>> inserts;
  std::vector<std::vector<Value>> removes;
};

MergeResult stage_and_merge(SortedWritesTable& table, const Staged& staged) {
  {
    std::unique_ptr<MutationBuffer> buf = table.new_buffer();
    for (const auto& k : staged.removes) buf->stage_remove(k);
    for (const auto& r : staged.inserts) buf->stage_insert(r);
  }
  ExecutionState state;
  return table.merge(state);
}

std::string fault_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const corvane::InternalError& e) {
    return e.what();
  }
  return "no fault";
}

// The pool still runs work after merges that faulted on it.
void expect_pool_runs() {
  std::atomic<std::size_t> ran{0};
  parallel_for(1000, [&](std::size_t b, std::size_t e) { ran += e - b; });
  EXPECT_EQ(ran.load(), 1000u);
}

// Each test runs at 1 and at 15 worker threads.
class SortedWritesTableTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  SortedWritesTableTest() : threads_(GetParam()) {}
  ScopedThreadCount threads_;
};

TEST_P(SortedWritesTableTest, ReadsAfterInsertReplaceAndRemove) {
  SortedWritesTable t(1, 2, std::nullopt, {}, replace_merge());
  stage_and_merge(t, {{vals({1, 10}), vals({2, 20})}, {}});
  EXPECT_EQ(t.len(), 2u);
  EXPECT_EQ(t.all().size(), 2u);
  EXPECT_EQ(t.lookup(vals({1}), ColumnId(1)), Value(10));

  MergeResult replaced = stage_and_merge(t, {{vals({1, 11})}, {}});
  EXPECT_EQ(replaced, (MergeResult{true, false}));
  EXPECT_EQ(t.len(), 2u);
  EXPECT_EQ(t.all().size(), 3u);
  EXPECT_EQ(t.version(), (TableVersion{0, RowId(3)}));
  auto row = t.get_row(vals({1}));
  ASSERT_TRUE(row);
  EXPECT_EQ(raw(*row->first), (std::vector<std::uint32_t>{1, 11}));
  EXPECT_EQ(row->second, RowId(2));

  EXPECT_EQ(stage_and_merge(t, {{}, {vals({2}), vals({5})}}), (MergeResult{false, true}));
  EXPECT_EQ(t.lookup(vals({2}), ColumnId(1)), std::nullopt);
  EXPECT_EQ(t.lookup(vals({7}), ColumnId(1)), std::nullopt);
  // A key one value longer never matches.
  EXPECT_EQ(t.lookup(vals({1, 11}), ColumnId(1)), std::nullopt);
  EXPECT_EQ(t.keep_live(t.all()).rows(), (std::vector<RowId>{RowId(2)}));

  EXPECT_TRUE(t.updates_since(3).empty());
  EXPECT_EQ(fault_of([&] { t.updates_since(4); }), "attempting to create malformed range RowId(4)..RowId(3)");
  EXPECT_EQ(fault_of([&] { t.lookup(vals({}), ColumnId(0)); }), "a key of 0 values for a table with 1 key columns");
  EXPECT_EQ(fault_of([&] { t.lookup(vals({1}), ColumnId(2)); }), "ColumnId(2) is beyond the 2 columns of the table");
}

TEST_P(SortedWritesTableTest, MergeCases) {
  // Two rows of one new key in one merge: the merge function meets the
  // first; when it takes the second the first becomes stale.
  SortedWritesTable t(1, 2, std::nullopt, {}, replace_merge());
  EXPECT_EQ(stage_and_merge(t, {{vals({1, 5}), vals({1, 6})}, {}}), (MergeResult{true, false}));
  EXPECT_EQ(t.len(), 1u);
  EXPECT_EQ(raw(t.data().raw()), (std::vector<std::uint32_t>{0xFFFFFFFF, 5, 1, 6}));

  // A removal runs before an insert of the same key; a staged stale row is
  // skipped.
  EXPECT_EQ(stage_and_merge(t, {{vals({1, 7}), vals({0xFFFFFFFF, 1})}, {vals({1})}}), (MergeResult{true, true}));
  EXPECT_EQ(t.lookup(vals({1}), ColumnId(1)), Value(7));
  EXPECT_EQ(t.len(), 1u);

  // Rows that all meet live rows the merge function keeps change nothing
  // and append nothing.
  SortedWritesTable kept(1, 2, std::nullopt, {}, keep_merge());
  Staged first;
  Staged again;
  const std::uint32_t n = 30000;  // above the parallel threshold
  for (std::uint32_t i = 0; i < n; ++i) {
    first.inserts.push_back(vals({i, i}));
    again.inserts.push_back(vals({i, i + 1}));
  }
  stage_and_merge(kept, first);
  EXPECT_EQ(stage_and_merge(kept, again), (MergeResult{false, false}));
  EXPECT_EQ(kept.all().size(), n);

  // With no key columns there is one row at most; two removals remove it
  // once.
  SortedWritesTable unit(0, 1, std::nullopt, {}, keep_merge());
  stage_and_merge(unit, {{vals({4}), vals({5})}, {}});
  EXPECT_EQ(unit.len(), 1u);
  EXPECT_EQ(unit.lookup(vals({}), ColumnId(0)), Value(4));
  EXPECT_EQ(stage_and_merge(unit, {{}, {vals({}), vals({})}}), (MergeResult{false, true}));
  EXPECT_TRUE(unit.is_empty());
}

TEST_P(SortedWritesTableTest, AFreshShardEndsWithTheSlotsItsKeysGrowTo) {
  // A shard that starts without slots ends a merge with the slots a table
  // grown one insert at a time for its distinct keys has, however often its
  // staged rows repeat them: sizing a shard for its staged rows would give
  // a shard of repeated keys far more.
  struct Case {
    const char* what;
    std::uint32_t rows;
    std::uint32_t keys;  // row i stages key i % keys
  };
  const Case cases[] = {
      {"every row a new key, a few a shard", 300, 300},
      {"every row a new key, hundreds a shard", 20000, 20000},
      {"three keys over many rows", 3000, 3},
      {"two keys a shard, each met again before the guess", 20000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SortedWritesTable t(1, 2, std::nullopt, {}, keep_merge());
    Staged staged;
    for (std::uint32_t i = 0; i < c.rows; ++i) staged.inserts.push_back(vals({i % c.keys, i}));
    stage_and_merge(t, staged);
    std::map<const KeyRowTable*, KeyRowTable> grown;
    for (std::uint32_t k = 0; k < c.keys; ++k) {
      const std::uint64_t hash = SortedWritesTable::lookup_hash(vals({k}));
      grown[t.prefetch_slot(hash)].insert(hash, RowId(k));
    }
    for (const auto& [shard, twin] : grown) EXPECT_EQ(shard->slot_count(), twin.slot_count());
  }
}

TEST_P(SortedWritesTableTest, SortOrderFaults) {
  SortedWritesTable t(1, 3, ColumnId(1), {}, replace_merge());
  EXPECT_EQ(fault_of([&] { stage_and_merge(t, {{vals({1, 5, 0}), vals({2, 3, 0})}, {}}); }),
            "inserting row that violates sort order 3 vs. 5");
  SortedWritesTable u(1, 3, ColumnId(1), {}, replace_merge());
  stage_and_merge(u, {{vals({1, 5, 0})}, {}});
  EXPECT_EQ(fault_of([&] { stage_and_merge(u, {{vals({1, 4, 1})}, {}}); }),
            "inserting row that violates sort order (4 vs. 5)");
}

// Rows with sort values 3 (4 rows), 7 (6) and 9 (2): runs (3, 0), (7, 4),
// (9, 10) over 12 rows.
std::unique_ptr<SortedWritesTable> runs_table() {
  auto table = std::make_unique<SortedWritesTable>(1, 3, ColumnId(1), std::vector<ColumnId>{}, replace_merge());
  SortedWritesTable& t = *table;
  std::uint32_t key = 0;
  for (auto [ts, count] : {std::pair{3u, 4u}, {7u, 6u}, {9u, 2u}}) {
    Staged s;
    for (std::uint32_t i = 0; i < count; ++i) s.inserts.push_back(vals({key++, ts, 0}));
    stage_and_merge(t, s);
  }
  return table;
}

TEST_P(SortedWritesTableTest, RunListAnswersSortColumnConstraints) {
  std::unique_ptr<SortedWritesTable> table = runs_table();
  const SortedWritesTable& t = *table;
  EXPECT_EQ(std::vector<SortRun>(t.runs().begin(), t.runs().end()),
            (std::vector<SortRun>{{Value(3), RowId(0)}, {Value(7), RowId(4)}, {Value(9), RowId(10)}}));
  struct Search {
    std::uint32_t v;
    bool found;
    std::uint32_t a, b;
  };
  for (Search s : {Search{7, true, 4, 10}, {9, true, 10, 12}, {8, false, 10, 0}, {1, false, 0, 0}, {10, false, 12, 0}}) {
    SortRunSearch r = SortedWritesTable::find_sort_run(t.runs(), 12, Value(s.v));
    EXPECT_EQ(r.found, s.found) << s.v;
    if (s.found) {
      EXPECT_EQ(r.range, RowRange(RowId(s.a), RowId(s.b))) << s.v;
    } else {
      EXPECT_EQ(r.position, RowId(s.a)) << s.v;
    }
  }
  const ColumnId c(1);
  struct Case {
    ScanConstraint constraint;
    std::uint32_t start, end;
  };
  for (Case k : {Case{ScanConstraint::eq_const(c, Value(8)), 0, 0}, {ScanConstraint::lt_const(c, Value(7)), 0, 4},
                 {ScanConstraint::le_const(c, Value(7)), 0, 10}, {ScanConstraint::gt_const(c, Value(9)), 12, 12},
                 {ScanConstraint::ge_const(c, Value(1)), 0, 12}, {ScanConstraint::eq_const(c, Value(7)), 4, 10}}) {
    std::optional<Subset> rows = t.constraint_subset(k.constraint);
    ASSERT_TRUE(rows) << debug(k.constraint);
    EXPECT_EQ(rows->range(), RowRange(RowId(k.start), RowId(k.end))) << debug(k.constraint);
  }
  EXPECT_FALSE(t.constraint_subset(ScanConstraint::eq_const(ColumnId(2), Value(0))));
  EXPECT_FALSE(t.constraint_subset(ScanConstraint::eq(c, ColumnId(2))));

  // The split: fast constraints narrow the rows, the rest are left to
  // filter; an empty list gives every row.
  std::vector<ScanConstraint> cs = {ScanConstraint::ge_const(c, Value(7)), ScanConstraint::eq_const(ColumnId(0), Value(5)),
                                    ScanConstraint::lt_const(c, Value(9))};
  auto [fast, rows, slow] = t.split_constraints(cs);
  EXPECT_EQ(fast->size(), 2u);
  EXPECT_EQ(*slow, (std::vector<ScanConstraint>{cs[1]}));
  EXPECT_EQ(rows.rows().size(), 6u);
  std::vector<RowId> left = t.filter_all(std::move(rows), *slow).rows();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(t.data().get_row(left[0])[0], Value(5));
  auto [none, every, rest] = t.split_constraints({});
  EXPECT_TRUE(none->empty() && rest->empty());
  EXPECT_EQ(every.range(), RowRange(RowId(0), RowId(12)));
}

TEST_P(SortedWritesTableTest, CompactionThresholds) {
  // n rows, then s of them removed: compaction once s > max(n / 2, 16).
  struct Case {
    std::uint32_t rows, removed;
    bool compacts;
  };
  for (Case c : {Case{20, 17, true}, {20, 16, false}, {100, 51, true}, {100, 50, false}, {40, 20, false},
                 {40, 21, true}}) {
    SortedWritesTable t(1, 2, ColumnId(1), {}, keep_merge());
    // One merge per sort value; within a merge rows come in shard order.
    for (std::uint32_t ts = 0; ts * 10 < c.rows; ++ts) {
      Staged fill;
      for (std::uint32_t i = ts * 10; i < std::min(c.rows, ts * 10 + 10); ++i) fill.inserts.push_back(vals({i, ts}));
      stage_and_merge(t, fill);
    }
    Staged drop;
    std::vector<bool> dropped(c.rows, false);
    for (std::uint32_t i = 0; i < c.removed; ++i) {
      std::uint32_t k = i * 2 % c.rows + (i * 2 >= c.rows);
      dropped[k] = true;
      drop.removes.push_back(vals({k}));
    }
    std::vector<std::uint32_t> expected;
    t.scan_generic(t.all().as_view(), [&](RowId, std::span<const Value> v) {
      if (!dropped[v[0].raw()]) expected.push_back(v[0].raw());
    });
    stage_and_merge(t, drop);
    const std::string what = fmt::format("{} rows, {} removed", c.rows, c.removed);
    EXPECT_EQ(t.len(), c.rows - c.removed) << what;
    EXPECT_EQ(t.version().major, c.compacts ? 1u : 0u) << what;
    EXPECT_EQ(t.all().size(), c.compacts ? c.rows - c.removed : c.rows) << what;
    // The survivors keep their order, their keys still find them, and the
    // runs start where their rows now are.
    std::vector<std::uint32_t> keys;
    t.scan_generic(t.all().as_view(), [&](RowId row, std::span<const Value> v) {
      keys.push_back(v[0].raw());
      EXPECT_EQ(t.get_row(v.first(1))->second, row) << what;
    });
    EXPECT_EQ(keys, expected) << what;
    for (const SortRun& run : t.runs()) {
      EXPECT_EQ(t.data().get_row(run.start)[1], run.value) << what;
    }
  }
}

TEST_P(SortedWritesTableTest, KeepLiveAgreesWithTheRowTest) {
  // Rows 0..9 hold keys 0..9 but row 9, which replaced key 7's row 7; rows
  // 1 and 4 are removed. The table's own filter reads rows in place and
  // keeps an all-live range as it is: it must give the rows, the form
  // (range or list) and the faults of the filter through row_passes.
  SortedWritesTable t(1, 2, std::nullopt, {}, replace_merge());
  for (std::uint32_t k = 0; k < 9; ++k) stage_and_merge(t, {{vals({k, k})}, {}});
  stage_and_merge(t, {{}, {vals({1}), vals({4})}});
  stage_and_merge(t, {{vals({7, 70})}, {}});
  ASSERT_EQ(t.stale_count(), 3u);
  ASSERT_EQ(t.all().size(), 10u);
  auto range = [](std::uint32_t b, std::uint32_t e) { return Subset(RowRange(RowId(b), RowId(e))); };
  auto list = [](std::vector<std::uint32_t> rows) {
    std::vector<RowId> ids;
    for (std::uint32_t r : rows) ids.push_back(RowId(r));
    return to_owned_sparse(ids);
  };
  struct Case {
    const char* what;
    Subset subset;
    std::vector<std::uint32_t> live;
    bool dense;
  };
  const Case cases[] = {
      {"a live range", range(2, 4), {2, 3}, true},
      {"one live row", range(0, 1), {0}, true},
      {"one stale row", range(1, 2), {}, true},
      {"a range from a stale row", range(1, 4), {2, 3}, true},
      {"a range with a stale row inside", range(0, 4), {0, 2, 3}, false},
      {"a range up to a replaced row", range(5, 8), {5, 6}, true},
      {"an empty range", range(3, 3), {}, true},
      {"a list through stale rows", list({0, 1, 3, 7, 9}), {0, 3, 9}, false},
      {"a live list", list({2, 3}), {2, 3}, false},
      {"an empty list", list({}), {}, false},
  };
  for (const Case& c : cases) {
    const Subset own = t.keep_live(c.subset);
    const Subset generic = t.Table::keep_live(c.subset);
    std::vector<std::uint32_t> rows;
    for (RowId r : own.rows()) rows.push_back(r.raw());
    EXPECT_EQ(rows, c.live) << c.what;
    EXPECT_EQ(own.is_dense(), c.dense) << c.what;
    EXPECT_EQ(own.rows(), generic.rows()) << c.what;
    EXPECT_EQ(own.is_dense(), generic.is_dense()) << c.what;
  }
  // A subset reaching beyond the store faults at its first row beyond it.
  for (const Subset& beyond : {range(8, 12), range(11, 12), list({0, 1, 10, 11})}) {
    const std::string own = fault_of([&] { (void)t.keep_live(beyond); });
    EXPECT_NE(own, "no fault");
    EXPECT_EQ(own, fault_of([&] { (void)t.Table::keep_live(beyond); }));
  }
}

TEST_P(SortedWritesTableTest, ClearAndCopies) {
  SortedWritesTable t(1, 2, std::nullopt, {}, replace_merge());
  // Queued batches on an empty table are discarded; the version stays.
  { t.new_buffer()->stage_insert(vals({1, 1})); }
  t.clear();
  ExecutionState state;
  EXPECT_EQ(t.merge(state), (MergeResult{false, false}));
  EXPECT_EQ(t.version(), (TableVersion{0, RowId(0)}));

  stage_and_merge(t, {{vals({1, 1}), vals({2, 2})}, {}});
  { t.new_buffer()->stage_insert(vals({3, 3})); }
  std::unique_ptr<Table> copy = t.dyn_clone();
  // Both the copy and the source apply the writes queued before the copy.
  EXPECT_EQ(copy->merge(state), (MergeResult{true, false}));
  EXPECT_EQ(t.merge(state), (MergeResult{true, false}));
  EXPECT_EQ(copy->len(), 3u);
  EXPECT_EQ(t.len(), 3u);

  t.clear();
  EXPECT_EQ(t.version(), (TableVersion{1, RowId(0)}));
  EXPECT_EQ(t.len(), 0u);
  EXPECT_EQ(copy->lookup(vals({3}), ColumnId(1)), Value(3));

  // A copy without the staged writes leaves them to the source until it
  // takes them over, with the buffer that staged them still feeding them.
  std::unique_ptr<MutationBuffer> feeding = copy->new_buffer();
  feeding->stage_insert(vals({4, 4}));
  static_cast<SortedWritesBuffer&>(*feeding).flush();
  std::unique_ptr<Table> bare = copy->clone_without_staged_writes();
  EXPECT_FALSE(bare->has_staged_writes());
  EXPECT_TRUE(copy->has_staged_writes());
  EXPECT_EQ(bare->lookup(vals({3}), ColumnId(1)), Value(3));
  bare->take_staged_writes(*copy);
  EXPECT_FALSE(copy->has_staged_writes());
  feeding->stage_insert(vals({5, 5}));
  feeding.reset();
  EXPECT_EQ(copy->merge(state), (MergeResult{false, false}));
  EXPECT_EQ(bare->merge(state), (MergeResult{true, false}));
  EXPECT_EQ(bare->len(), 5u);
  EXPECT_EQ(copy->len(), 3u);

  // A buffer that outlives its table drops its writes.
  std::unique_ptr<MutationBuffer> late = copy->new_buffer();
  late->stage_insert(vals({9, 9}));
  copy.reset();
  late.reset();
}

TEST_P(SortedWritesTableTest, StagingFaults) {
  SortedWritesTable t(2, 3, std::nullopt, {}, replace_merge());
  std::unique_ptr<MutationBuffer> buf = t.new_buffer();
  EXPECT_EQ(fault_of([&] { buf->stage_insert(vals({1})); }), "a row of 1 values for a table with 2 key columns");
  EXPECT_EQ(fault_of([&] { buf->stage_insert(vals({1, 2})); }),
            "attempting to add a row with mismatched arity to table");
  EXPECT_EQ(fault_of([&] { buf->stage_remove(vals({1, 2, 3})); }), "a key of 3 values for a table with 2 key columns");
  EXPECT_EQ(fault_of([] { SortedWritesTable bad(3, 2, std::nullopt, {}, nullptr); }),
            "a table of 2 columns cannot have 3 key columns");
}

TEST_P(SortedWritesTableTest, WrapperScans) {
  SortedWritesTable* raw_table = new SortedWritesTable(1, 3, std::nullopt, {}, keep_merge());
  WrappedTable wrapped = wrap_sorted_writes(std::unique_ptr<SortedWritesTable>(raw_table));
  // One merge per row, so that row ids follow the keys: key 3 is left out
  // (its row meets key 5's, which is kept), so key k >= 4 is row k - 1.
  for (std::uint32_t i = 0; i < 20; ++i) {
    stage_and_merge(*raw_table, {{i == 3 ? vals({5, 6, 7}) : vals({i, i + 1, i + 2})}, {}});
  }
  stage_and_merge(*raw_table, {{}, {vals({13})}});

  const SubsetView tail = RowRange(RowId(10), RowId(19));
  IdTaggedRowBuffer out(3);
  EXPECT_EQ(wrapped.scan_bounded(tail, 0, 4, out), std::optional<Offset>(4));
  std::vector<RowId> ids;
  out.for_each([&](std::span<const Value>, RowId id) { ids.push_back(id); });
  EXPECT_EQ(ids, (std::vector<RowId>{RowId(10), RowId(11), RowId(13)}));
  IdTaggedRowBuffer end(3);
  EXPECT_EQ(wrapped.scan_bounded(tail, 7, 4, end), std::nullopt);
  EXPECT_EQ(end.size(), 2u);
  EXPECT_EQ(wrapped.scan_bounded(tail, 3, 0, end), std::optional<Offset>(3));

  IdTaggedRowBuffer projected(2);
  const std::vector<ColumnId> cols = {ColumnId(2), ColumnId(0)};
  const std::vector<ScanConstraint> cs = {ScanConstraint::ge_const(ColumnId(0), Value(17))};
  EXPECT_EQ(wrapped.scan_project(wrapped->all().as_view(), cols, 0, 100, cs, projected), std::nullopt);
  ASSERT_EQ(projected.size(), 3u);
  auto [values, id] = projected.get_row(RowId(0));
  EXPECT_EQ(raw(values), (std::vector<std::uint32_t>{19, 17}));
  EXPECT_EQ(id, RowId(16));

  EXPECT_EQ(wrapped.scan(wrapped->all().as_view()).size(), 18u);
  EXPECT_EQ(fault_of([&] { raw_table->scan_generic(RowRange(RowId(0), RowId(20)), [](RowId, auto) {}); }),
            "20 vs. 19");
  EXPECT_EQ(fault_of([&] { raw_table->scan_generic(RowRange(RowId(0), RowId(19)), [](RowId, auto) {}); }), "no fault");
}

// A staged key rewritten before its merge is found under its new key alone,
// however the merge sorts the staged rows out by shard: one by one (100
// rows), with the shards worked out on the pool (5000), and with the
// sorting itself in chunks on the pool (30000). A rewritten removal key
// removes the row of its new key.
TEST_P(SortedWritesTableTest, RewrittenKeysMergeUnderTheirNewKeys) {
  for (const std::uint32_t staged : {100u, 5000u, 30000u}) {
    SCOPED_TRACE(staged);
    SortedWritesTable t(2, 3, std::nullopt, {}, replace_merge());
    // Every third row's key moves from (k, 0) to (k, 1).
    auto moved = [](std::uint32_t k) { return k % 3 == 0; };
    {
      std::unique_ptr<MutationBuffer> buf = t.new_buffer();
      std::vector<StagedValue> rewrites;
      for (std::uint32_t k = 0; k < staged; ++k) {
        buf->stage_insert(vals({k, 0, k}));
        if (moved(k)) rewrites.push_back({k, 1, Value(1)});
      }
      buf->rewrite_staged(false, rewrites);
    }
    ExecutionState state;
    t.merge(state);
    std::size_t misplaced = 0;
    for (std::uint32_t k = 0; k < staged; ++k) {
      const std::uint32_t at = moved(k) ? 1 : 0;
      if (t.lookup(vals({k, at}), ColumnId(2)) != Value(k) || t.lookup(vals({k, 1 - at}), ColumnId(2))) ++misplaced;
    }
    EXPECT_EQ(misplaced, 0u);
    EXPECT_EQ(t.len(), staged);

    // Removals staged under (k, 5) for the moved keys, rewritten to (k, 1).
    {
      std::unique_ptr<MutationBuffer> buf = t.new_buffer();
      std::vector<StagedValue> rewrites;
      std::uint32_t removal = 0;
      for (std::uint32_t k = 0; k < staged; ++k) {
        if (!moved(k)) continue;
        buf->stage_remove(vals({k, 5}));
        rewrites.push_back({removal++, 1, Value(1)});
      }
      buf->rewrite_staged(true, rewrites);
    }
    t.merge(state);
    std::size_t left = 0;
    for (std::uint32_t k = 0; k < staged; ++k) {
      if (t.lookup(vals({k, moved(k) ? 1u : 0u}), ColumnId(2))) ++left;
    }
    EXPECT_EQ(left, staged - (staged + 2) / 3);
    EXPECT_EQ(t.len(), left);
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, SortedWritesTableTest, ::testing::Values(1, 15),
                         [](const auto& info) { return fmt::format("threads{}", info.param); });

// A workload of several merges, staged from pool tasks: inserts over
// repeated keys with a min merge, removals, and enough stale rows to
// compact. The table after each merge.
struct Snapshot {
  std::vector<std::uint32_t> rows;
  std::vector<SortRun> runs;
  TableVersion version;
  std::vector<MergeResult> results;
  bool operator==(const Snapshot&) const = default;
};

Snapshot run_workload(std::size_t threads) {
  ScopedThreadCount count(threads);
  const std::uint32_t n = static_cast<std::uint32_t>(corvane::testing::stress_size(200000, 30000));
  const std::uint32_t keys = n / 4;
  SortedWritesTable t(2, 4, ColumnId(2), {}, min_merge());
  Snapshot snap;
  for (std::uint32_t round = 1; round <= 4; ++round) {
    parallel_for(n, [&](std::size_t begin, std::size_t end) {
      std::unique_ptr<MutationBuffer> buf = t.new_buffer();
      for (std::size_t i = begin; i < end; ++i) {
        std::uint32_t k = static_cast<std::uint32_t>((i * 2654435761u + round) % keys);
        std::uint32_t v = static_cast<std::uint32_t>((i * 40503u) % 1000);
        if (round >= 3 && i % 3 == 0) {
          buf->stage_remove(vals({k, k % 7}));
        } else {
          buf->stage_insert(vals({k, k % 7, round, v}));
        }
      }
    });
    ExecutionState state;
    snap.results.push_back(t.merge(state));
  }
  snap.rows = raw(t.data().raw());
  snap.runs.assign(t.runs().begin(), t.runs().end());
  snap.version = t.version();
  return snap;
}

// Sort-order cases of a merge of 30000 new keys, above the parallel
// threshold: at one thread the serial merge meets the rows in shard order,
// at 15 the parallel merge publishes them in one piece and so takes one sort
// value.
struct SortCase {
  std::uint32_t earlier;  // the sort value of one row merged before, 0 for none
  std::vector<std::uint32_t> values;  // row i gets values[i % size]
  std::string at_one;
  std::string at_fifteen;
};

std::string sort_fault_at(const SortCase& c, std::size_t threads) {
  ScopedThreadCount count(threads);
  SortedWritesTable t(1, 3, ColumnId(1), {}, replace_merge());
  const std::uint32_t n = 30000;
  if (c.earlier != 0) stage_and_merge(t, {{vals({n, c.earlier, 0})}, {}});
  Staged s;
  for (std::uint32_t i = 0; i < n; ++i) s.inserts.push_back(vals({i, c.values[i % c.values.size()], 0}));
  std::string fault = fault_of([&] { stage_and_merge(t, s); });
  if (fault != "no fault") return fault;
  std::vector<std::string> runs;
  for (const SortRun& r : t.runs()) runs.push_back(fmt::format("({}, {})", r.value.raw(), r.start.index()));
  return fmt::format("no fault: runs {}, rows {}", fmt::join(runs, " "), fmt::join(raw(t.data().raw()), " "));
}

TEST(SortedWritesWorkload, SortOrderFaultsAtOneAndFifteenThreads) {
  const std::vector<SortCase> cases = {
      {0, {7}, "no fault", "no fault"},
      {0, {5, 7}, "inserting row that violates sort order", "concurrently inserting rows with different sort keys"},
      {0, {7, 5}, "inserting row that violates sort order", "concurrently inserting rows with different sort keys"},
      {9, {3}, "inserting row that violates sort order 3 vs. 9", "inserted row violates sort order"},
      {9, {9}, "no fault", "no fault"},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(fmt::format("earlier {} values {}", c.earlier, fmt::join(c.values, ",")));
    const std::string one = sort_fault_at(c, 1);
    const std::string fifteen = sort_fault_at(c, 15);
    EXPECT_EQ(one.rfind(c.at_one, 0), 0u) << one;
    EXPECT_EQ(fifteen.rfind(c.at_fifteen, 0), 0u) << fifteen;
    EXPECT_EQ(fifteen, sort_fault_at(c, 15));  // the same fault on every run
    if (c.at_one == c.at_fifteen) {
      EXPECT_EQ(one, fifteen);
    }
  }
  // The fault names the first other value met in shard order, then the
  // value it differs from.
  EXPECT_EQ(sort_fault_at(cases[1], 15), "concurrently inserting rows with different sort keys: 7 != 5");

  // The process goes on: the workload gives the same rows at both counts.
  Snapshot one = run_workload(1);
  Snapshot fifteen = run_workload(15);
  EXPECT_TRUE(one == fifteen);
}

TEST(SortedWritesWorkload, MergeFunctionFaultReachesTheCaller) {
  // A merge function that throws on a pool task: the fault reaches the
  // caller and the pool stays usable.
  ScopedThreadCount count(15);
  SortedWritesTable t(1, 2, std::nullopt, {},
                      std::make_shared<const MergeFn>([](ExecutionState&, std::span<const Value>, std::span<const Value>,
                                                         std::vector<Value>&) -> bool {
                        throw corvane::InternalError("merge refused");
                      }));
  Staged s;
  for (std::uint32_t i = 0; i < 30000; ++i) s.inserts.push_back(vals({i % 100, i}));
  EXPECT_EQ(fault_of([&] { stage_and_merge(t, s); }), "merge refused");
  expect_pool_runs();
}

// Writes of one key from several buffers meet in the merge in task-key
// order, whatever shard the key falls in and whichever thread dropped its
// buffer: under a replacing merge function the last buffer to write a key
// leaves its value. Buffer b writes the keys that b + 1 divides, so each
// key's winner is a different buffer and most shards get several batches.
TEST(SortedWritesWorkload, LastBufferToWriteAKeyWins) {
  constexpr std::uint32_t kKeys = 600;
  constexpr std::size_t kBuffers = 6;
  struct Case {
    std::size_t threads;
    bool from_chunks;  // each buffer dropped by a chunk of one parallel loop
  };
  for (const Case c : {Case{1, false}, Case{15, false}, Case{1, true}, Case{15, true}}) {
    SCOPED_TRACE(fmt::format("{} threads, from chunks {}", c.threads, c.from_chunks));
    ScopedThreadCount count(c.threads);
    SortedWritesTable t(1, 2, std::nullopt, {}, replace_merge());
    auto stage = [&](std::size_t b) {
      std::unique_ptr<MutationBuffer> buf = t.new_buffer();
      for (std::uint32_t k = 0; k < kKeys; ++k) {
        if (k % (b + 1) == 0) buf->stage_insert(vals({k, static_cast<std::uint32_t>(b)}));
      }
    };
    if (c.from_chunks) {
      parallel_for(kBuffers, [&](std::size_t begin, std::size_t end) {
        for (std::size_t b = begin; b < end; ++b) stage(b);
      });
    } else {
      for (std::size_t b = 0; b < kBuffers; ++b) stage(b);
    }
    ExecutionState state;
    t.merge(state);
    EXPECT_EQ(t.len(), kKeys);
    for (std::uint32_t k = 0; k < kKeys; ++k) {
      std::uint32_t last = 0;
      for (std::uint32_t b = 0; b < kBuffers; ++b) {
        if (k % (b + 1) == 0) last = b;
      }
      ASSERT_EQ(t.lookup(vals({k}), ColumnId(1)), Value(last)) << "key " << k;
    }
  }
}

// A merge above the parallel threshold whose keys repeat within every
// shard, so that its merge function meets rows of the same merge: at 15
// threads a shard writes those rows over staged rows it has read, and what
// the function reads of them, keeps or drops, and the faults of a row of
// the wrong width, are those of the serial merge.
TEST(SortedWritesWorkload, MergeFunctionMeetsRowsOfTheSameMerge) {
  auto fn = [](auto body) { return std::make_shared<const MergeFn>(body); };
  struct Case {
    const char* name;
    std::shared_ptr<const MergeFn> merge;
    const char* fault;
  };
  const std::vector<Case> cases = {
      // The sum of every staged value of a key: wrong if a row of this
      // merge were read from a slot written over since.
      {"sum", fn([](ExecutionState&, std::span<const Value> cur, std::span<const Value> staged, std::vector<Value>& out) {
         out.assign(staged.begin(), staged.end());
         out.back() = Value(cur.back().raw() + staged.back().raw());
         return true;
       }),
       "no fault"},
      // Every second meeting drops the key, the next inserts it again.
      {"drop", fn([](ExecutionState&, std::span<const Value>, std::span<const Value> staged, std::vector<Value>& out) {
         out.assign(staged.begin(), staged.end());
         if (staged.back().raw() % 2 == 0) out[0] = kStale;
         return true;
       }),
       "no fault"},
      {"short row", fn([](ExecutionState&, std::span<const Value>, std::span<const Value> staged,
                          std::vector<Value>& out) {
         out.assign(staged.begin(), staged.end() - 1);
         return true;
       }),
       "attempting to add a row with mismatched arity to table"},
      {"long row", fn([](ExecutionState&, std::span<const Value>, std::span<const Value> staged, std::vector<Value>& out) {
         out.assign(staged.begin(), staged.end());
         out.push_back(Value(1));
         return true;
       }),
       "attempting to add a row with mismatched arity to table"},
  };
  struct Outcome {
    std::string fault;
    std::vector<std::uint32_t> rows;
    std::size_t len = 0;
    std::vector<std::uint32_t> sums;
    bool operator==(const Outcome&) const = default;
  };
  constexpr std::uint32_t kKeys = 300;
  constexpr std::uint32_t kRows = 30000;
  auto run = [&](const Case& c, std::size_t threads) {
    ScopedThreadCount count(threads);
    SortedWritesTable t(1, 3, std::nullopt, {}, c.merge);
    Staged s;
    for (std::uint32_t i = 0; i < kRows; ++i) s.inserts.push_back(vals({i % kKeys, 7, i / kKeys}));
    Outcome o;
    o.fault = fault_of([&] { stage_and_merge(t, s); });
    if (o.fault != "no fault") return o;
    o.rows = raw(t.data().raw());
    o.len = t.len();
    for (std::uint32_t k = 0; k < kKeys; ++k) {
      const std::optional<Value> v = t.lookup(vals({k}), ColumnId(2));
      o.sums.push_back(v ? v->raw() : 0xFFFFFFFFu);
    }
    return o;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome one = run(c, 1);
    const Outcome fifteen = run(c, 15);
    EXPECT_EQ(one.fault, c.fault);
    EXPECT_TRUE(one == fifteen) << fifteen.fault;
  }
  // Each key is staged with 0, 1, ..., kRows / kKeys - 1.
  const Outcome sum = run(cases[0], 15);
  constexpr std::uint32_t kPerKey = kRows / kKeys;
  EXPECT_EQ(sum.sums, std::vector<std::uint32_t>(kKeys, kPerKey * (kPerKey - 1) / 2));
  EXPECT_EQ(sum.len, kKeys);
  // The last staged value of every key is odd, so each key was inserted
  // again after its last drop.
  EXPECT_EQ(run(cases[1], 15).len, kKeys);
  expect_pool_runs();
}

// Merges of more staged rows than the pool takes shards for and no more
// than the parallel threshold: at 15 threads the shards are worked out on
// the pool, and the rows, run list, result and every fault are the serial
// merge's. A merge function that faults in every shard shows the fault of
// the first shard, as the serial merge meets it first.
TEST(SortedWritesWorkload, MidSizeMergesOnThePoolAreSerialMerges) {
  auto refuse = std::make_shared<const MergeFn>(
      [](ExecutionState&, std::span<const Value> cur, std::span<const Value>, std::vector<Value>&) -> bool {
        throw corvane::InternalError(fmt::format("refused key {}", cur[0].raw()));
      });
  struct Case {
    const char* name;
    std::uint32_t rows;
    std::uint32_t earlier;  // the sort value of rows merged before, 0 for none
    std::vector<std::uint32_t> values;  // row i gets values[i % size]
    std::shared_ptr<const MergeFn> merge;
    std::string fault;  // at both thread counts; a prefix
  };
  const std::vector<Case> cases = {
      {"one sort value, repeated keys", 3000, 0, {7}, min_merge(), "no fault"},
      {"at the threshold", static_cast<std::uint32_t>(kMergeParallelThreshold), 5, {7}, min_merge(), "no fault"},
      {"after the last run", 5000, 7, {7}, min_merge(), "no fault"},
      {"two sort values", 5000, 0, {5, 7}, min_merge(), "inserting row that violates sort order"},
      {"below the last run", 5000, 9, {3}, min_merge(), "inserting row that violates sort order 3 vs. 9"},
      {"a merge function faults", 5000, 9, {9}, refuse, "refused key"},
  };
  auto run = [](const Case& c, std::size_t threads) {
    ScopedThreadCount count(threads);
    SortedWritesTable t(1, 3, ColumnId(1), {}, c.merge);
    const std::uint32_t keys = c.rows / 3;
    if (c.earlier != 0) {
      Staged before;
      for (std::uint32_t k = 0; k < keys; k += 2) before.inserts.push_back(vals({k, c.earlier, 100000}));
      stage_and_merge(t, before);
    }
    Staged s;
    for (std::uint32_t i = 0; i < c.rows; ++i) {
      s.inserts.push_back(vals({(i * 7919u) % keys, c.values[i % c.values.size()], (i * 40503u) % 1000}));
      if (i % 5 == 0) s.removes.push_back(vals({(i * 104729u) % keys}));
    }
    MergeResult result;
    const std::string fault = fault_of([&] { result = stage_and_merge(t, s); });
    if (fault != "no fault") return fault;
    std::vector<std::string> runs;
    for (const SortRun& r : t.runs()) runs.push_back(fmt::format("({}, {})", r.value.raw(), r.start.index()));
    return fmt::format("no fault: changed {} removed {}, runs {}, rows {}", result.changed, result.removed,
                       fmt::join(runs, " "), fmt::join(raw(t.data().raw()), " "));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string one = run(c, 1);
    EXPECT_EQ(one.rfind(c.fault, 0), 0u) << one.substr(0, 200);
    EXPECT_EQ(one, run(c, 15));
  }
  expect_pool_runs();
}

// After each of a sequence of merges on one table, in mixes of new keys, a
// key staged twice and keys met in the store, of sizes below, between and
// above the pool's thresholds and the arrays a table keeps for sorting its
// staged rows, and few or many new rows against a shard's slots: at 15 threads every key's entry names the row and the row
// number the serial merge gives it, and its value is the least staged.
TEST(SortedWritesWorkload, EntriesNameTheSerialRowsAfterEachMerge) {
  struct Merge {
    std::uint32_t rows;
    std::uint32_t first_key;  // row i has key first_key + (i * 7919) % key_span
    std::uint32_t key_span;
  };
  struct Case {
    const char* name;
    std::vector<Merge> merges;
  };
  const std::uint32_t kept = static_cast<std::uint32_t>(SortedWritesTable::kKeptShardRows);
  const std::vector<Case> cases = {
      {"new keys, then fewer new keys", {{5000, 0, 5000}, {3000, 5000, 3000}}},
      {"one key staged twice", {{5001, 0, 5000}, {2100, 0, 2100}}},
      // Every key new in the first half and met again in the second: the
      // shards grow early for more keys than come.
      {"each key staged twice, a half apart", {{8000, 0, 4000}, {3000, 3000, 3000}}},
      {"keys met in the store", {{4000, 0, 4000}, {6000, 2000, 6000}}},
      {"past the kept arrays and back", {{3000, 0, 3000}, {kept + 4000, 0, 30000}, {2500, 29000, 5000}}},
      {"below the pool between", {{6000, 0, 6000}, {700, 100, 700}, {4000, 3000, 4000}}},
      // A few new rows a shard, one key staged twice, into a large table:
      // their entries are found by key, where the larger merges pass over
      // their shards' slots.
      {"few new keys into many", {{40000, 0, 40000}, {2601, 40000, 2600}}},
  };
  struct Snapshot {
    std::vector<std::uint32_t> rows;
    std::vector<std::string> entries;
    bool operator==(const Snapshot&) const = default;
  };
  auto run = [](const Case& c, std::size_t threads) {
    ScopedThreadCount count(threads);
    SortedWritesTable t(1, 2, std::nullopt, {}, min_merge());
    std::vector<std::uint32_t> least;  // by key; 1000 for none
    std::vector<Snapshot> snaps;
    for (const Merge& m : c.merges) {
      Staged s;
      for (std::uint32_t i = 0; i < m.rows; ++i) {
        const std::uint32_t key = m.first_key + (i * 7919u) % m.key_span;
        const std::uint32_t value = (i * 40503u) % 1000;
        if (key >= least.size()) least.resize(key + 1, 1000);
        least[key] = std::min(least[key], value);
        s.inserts.push_back(vals({key, value}));
      }
      stage_and_merge(t, s);
      Snapshot snap;
      snap.rows = raw(t.data().raw());
      for (std::uint32_t k = 0; k < least.size(); ++k) {
        const auto row = t.get_row(vals({k}));
        const std::optional<Value> v = t.lookup(vals({k}), ColumnId(1));
        if (least[k] == 1000) {
          EXPECT_FALSE(row.has_value()) << k;
          continue;
        }
        EXPECT_TRUE(row && v && v->raw() == least[k]) << "key " << k;
        if (row) snap.entries.push_back(fmt::format("{}: {} at {}", k, fmt::join(raw(*row->first), " "), row->second.index()));
      }
      snaps.push_back(std::move(snap));
    }
    return snaps;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Snapshot> one = run(c, 1);
    const std::vector<Snapshot> fifteen = run(c, 15);
    ASSERT_EQ(one.size(), fifteen.size());
    for (std::size_t m = 0; m < one.size(); ++m) EXPECT_TRUE(one[m] == fifteen[m]) << "after merge " << m;
  }
}

// A merge function that stages a write into another table and keeps the
// current row: the merge has changed something at every size and thread
// count, as a serial merge's caller reads off its own state, and the other
// table gets the same rows. On the pool a shard makes its state for the
// merge function only once it first calls it.
TEST(SortedWritesWorkload, WritesStagedByTheMergeFunctionCountAsAChange) {
  for (const std::uint32_t rows : {1000u, 5000u, 30000u}) {
    std::vector<std::string> outcomes;
    for (const std::size_t threads : {1u, 2u, 4u, 8u, 15u}) {
      SCOPED_TRACE(fmt::format("{} rows, {} threads", rows, threads));
      ScopedThreadCount count(threads);
      Database db;
      const TableId side = db.add_table(
          std::make_unique<SortedWritesTable>(2, 2, std::nullopt, std::vector<ColumnId>{}, nullptr), "side", {}, {});
      auto note = std::make_shared<const MergeFn>(
          [side](ExecutionState& state, std::span<const Value> cur, std::span<const Value> staged,
                 std::vector<Value>&) {
            state.stage_insert(side, std::vector<Value>{cur[0], staged[1]});
            return false;
          });
      const TableId targets[] = {side};
      const TableId f = db.add_table(
          std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, note), "f", {}, targets);
      auto stage = [&](std::uint32_t value) {
        std::unique_ptr<MutationBuffer> buf = db.get_table(f)->new_buffer();
        for (std::uint32_t i = 0; i < rows; ++i) buf->stage_insert(vals({i, value}));
      };
      stage(1);
      EXPECT_TRUE(db.merge_table(f));
      stage(2);
      EXPECT_TRUE(db.merge_table(f));
      EXPECT_TRUE(db.merge_table(side));
      const auto& table = dynamic_cast<const SortedWritesTable&>(db.get_table(side).table());
      EXPECT_EQ(table.len(), rows);
      outcomes.push_back(fmt::format("{}", fmt::join(raw(table.data().raw()), " ")));
    }
    for (std::size_t i = 1; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[0], outcomes[i]) << rows << " rows, run " << i;
  }
}

// A buffer told of its room ahead sets its full batches aside rather than
// growing them; what it stages, counts, rewrites, discards and hands on is
// that of a buffer staging the same rows without being told. Keys repeat
// across the set-aside batches under a replacing merge, so the order the
// batches reach the merge in shows in the rows.
TEST(SortedWritesWorkload, SetAsideBatchesStageAsOne) {
  constexpr std::uint32_t kKeys = 5000;
  constexpr std::uint32_t kRounds = 40;
  constexpr std::uint32_t kPerRound = 3000;  // 9000 values: sets aside every other round
  struct Outcome {
    std::vector<std::size_t> counts;
    std::vector<std::uint32_t> rows;
    std::string fault;
    bool operator==(const Outcome&) const = default;
  };
  auto run = [&](bool told) {
    SortedWritesTable t(1, 3, std::nullopt, {}, replace_merge());
    Outcome o;
    {
      std::unique_ptr<MutationBuffer> buf = t.new_buffer();
      std::uint32_t n = 0;
      for (std::uint32_t round = 0; round < kRounds; ++round) {
        if (told) buf->reserve(kPerRound, kPerRound / 2);
        for (std::uint32_t i = 0; i < kPerRound; ++i, ++n) {
          buf->stage_insert(vals({(n * 7919u) % kKeys, round, n}));
          if (i % 2 == 0) buf->stage_remove(vals({(n * 104729u) % kKeys}));
        }
      }
      o.counts = {buf->staged_count(false), buf->staged_count(true)};
      // Rewrites reaching back into the first batches, keys included.
      std::vector<StagedValue> rewrites;
      for (std::uint32_t r = 0; r < n; r += 997) {
        rewrites.push_back({r, 0, Value((r * 31u) % kKeys)});
        rewrites.push_back({r, 2, Value(r + 1000000)});
      }
      buf->rewrite_staged(false, rewrites);
      buf->rewrite_staged(true, std::vector<StagedValue>{{5, 0, Value(17)}, {11990, 0, Value(18)}});
      o.fault = fault_of([&] { buf->rewrite_staged(false, std::vector<StagedValue>{{n, 0, Value(1)}}); });
    }
    ExecutionState state;
    t.merge(state);
    o.rows = raw(t.data().raw());
    return o;
  };
  const Outcome told = run(true);
  EXPECT_EQ(told.counts, (std::vector<std::size_t>{kRounds * kPerRound, kRounds * kPerRound / 2}));
  EXPECT_EQ(told.fault, fmt::format("no value was staged at column 0 of row {}", kRounds * kPerRound));
  EXPECT_TRUE(told == run(false));

  // A discard drops the set-aside batches with the rest.
  SortedWritesTable t(1, 3, std::nullopt, {}, replace_merge());
  {
    std::unique_ptr<MutationBuffer> buf = t.new_buffer();
    for (std::uint32_t round = 0; round < 4; ++round) {
      buf->reserve(kPerRound, 0);
      for (std::uint32_t i = 0; i < kPerRound; ++i) buf->stage_insert(vals({i, round, i}));
    }
    buf->discard();
    EXPECT_EQ(buf->staged_count(false), 0u);
    buf->stage_insert(vals({1, 2, 3}));
  }
  ExecutionState state;
  t.merge(state);
  EXPECT_EQ(raw(t.data().raw()), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(SortedWritesWorkload, SameRowsAtOneAndFifteenThreads) {
  Snapshot one = run_workload(1);
  Snapshot fifteen = run_workload(15);
  EXPECT_GT(one.version.major, 0u);  // the workload compacted
  EXPECT_EQ(one.rows.size(), fifteen.rows.size());
  EXPECT_TRUE(one == fifteen);
}

}  // namespace sorted_writes_table_test
}  // namespace sarvik
