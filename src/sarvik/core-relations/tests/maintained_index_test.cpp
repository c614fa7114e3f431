// Maintained indexes following a sorted-writes table: unchanged, grown and
// renumbered tables, the parallel build giving the sequential build's
// entries, the rebuild index listing a value index's rows, and the order a
// kept value index visits its values in across renumberings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/maintained_index.h"
#include "sarvik/core-relations/sorted_writes_wrapper.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace maintained_index_test {

struct Fixture {
  explicit Fixture(std::size_t n_keys = 1, std::size_t n_columns = 3)
      : wrapped(wrap_sorted_writes(std::make_unique<SortedWritesTable>(
            n_keys, n_columns, std::nullopt, std::vector<ColumnId>{},
            std::make_shared<const MergeFn>([](ExecutionState&, std::span<const Value>, std::span<const Value> staged,
                                               std::vector<Value>& out) {
              out.assign(staged.begin(), staged.end());
              return true;
            })))) {}
  Table& table() { return wrapped.table(); }
  // Rows (k, k % 5, k % 3) for k in [from, to); removals of the keys given.
  void stage(std::uint32_t from, std::uint32_t to, std::vector<std::uint32_t> removes = {}) {
    {
      std::unique_ptr<MutationBuffer> buf = table().new_buffer();
      for (std::uint32_t k : removes) buf->stage_remove(std::vector<Value>{Value(k)});
      for (std::uint32_t k = from; k < to; ++k) buf->stage_insert(std::vector<Value>{Value(k), Value(k % 5), Value(k % 3)});
    }
    ExecutionState state;
    table().merge(state);
  }
  WrappedTable wrapped;
};

// Every key with its rows, in a fixed order.
template <class Index>
std::map<std::vector<std::uint32_t>, std::vector<std::uint32_t>> entries(const Index& index) {
  std::map<std::vector<std::uint32_t>, std::vector<std::uint32_t>> out;
  index.for_each([&](std::span<const Value> key, SubsetView rows) {
    std::vector<std::uint32_t> k;
    for (Value v : key) k.push_back(v.raw());
    std::vector<std::uint32_t>& r = out[k];
    rows.for_each_from(0, rows.size(), [&](RowId row) { r.push_back(row.raw()); });
  });
  return out;
}

TEST(MaintainedIndex, FollowsGrowthAndRenumbering) {
  Fixture f;
  MaintainedKeyIndex index({ColumnId(1)});
  f.stage(0, 100);
  index.refresh(f.wrapped);
  EXPECT_EQ(index.version(), f.table().version());
  EXPECT_EQ(index.index().get(std::vector<Value>{Value(2)})->size(), 20u);

  // Growth: only the new rows are added; a removed row stays listed until
  // the table renumbers.
  f.stage(100, 150, {2});
  index.refresh(f.wrapped);
  EXPECT_EQ(index.index().get(std::vector<Value>{Value(2)})->size(), 30u);
  index.refresh(f.wrapped);
  EXPECT_EQ(index.index().get(std::vector<Value>{Value(2)})->size(), 30u);

  // Removing most rows compacts; the next refresh starts again.
  std::vector<std::uint32_t> gone;
  for (std::uint32_t k = 0; k < 120; ++k) gone.push_back(k);
  f.stage(0, 0, gone);
  ASSERT_EQ(f.table().version().major, 1u);
  index.refresh(f.wrapped);
  EXPECT_EQ(index.index().get(std::vector<Value>{Value(2)})->size(), 6u);
  EXPECT_EQ(index.version(), f.table().version());

  MaintainedValueIndex values({ColumnId(1), ColumnId(2)});
  values.refresh(f.wrapped);
  std::size_t listed = 0;
  for (auto& [key, rows] : entries(values.index())) listed += rows.size();
  EXPECT_EQ(listed, 2 * f.table().len());

  f.table().clear();
  index.refresh(f.wrapped);
  EXPECT_TRUE(entries(index.index()).empty());
}

TEST(MaintainedIndex, ParallelBuildGivesTheSequentialEntries) {
  const std::uint32_t n = static_cast<std::uint32_t>(corvane::testing::stress_size(100000, 25000));
  auto build = [&](std::size_t threads) {
    ScopedThreadCount count(threads);
    Fixture f;
    f.stage(0, n);
    f.stage(0, n / 3);  // replaced rows: stale rows among the indexed ones
    MaintainedKeyIndex keys({ColumnId(1), ColumnId(2)});
    MaintainedValueIndex values({ColumnId(1), ColumnId(2)});
    keys.refresh(f.wrapped);
    values.refresh(f.wrapped);
    return std::make_pair(entries(keys.index()), entries(values.index()));
  };
  auto one = build(1);
  auto fifteen = build(15);
  EXPECT_EQ(one.first.size(), 15u);
  EXPECT_TRUE(one.first == fifteen.first);
  EXPECT_TRUE(one.second == fifteen.second);
}

// Every value a value index lists, with its rows from a rebuild index.
std::map<std::vector<std::uint32_t>, std::vector<std::uint32_t>> looked_up(const ValueIndex& values,
                                                                           const RebuildIndex& rebuild) {
  std::map<std::vector<std::uint32_t>, std::vector<std::uint32_t>> out;
  values.for_each([&](std::span<const Value> key, SubsetView) {
    std::optional<SubsetView> rows = rebuild.get(key[0]);
    std::vector<std::uint32_t>& r = out[{key[0].raw()}];
    if (rows) rows->for_each_from(0, rows->size(), [&](RowId row) { r.push_back(row.raw()); });
  });
  return out;
}

// The rebuild index keeps the value index's rows without its order of
// values: through growth of its open-addressed shards (values spread over
// a wide range, so probes run past each other), rows listed twice for a
// value in both columns, stale rows, a renumbering, and the parallel build.
TEST(MaintainedIndex, RebuildIndexListsTheValueIndexRows) {
  const std::uint32_t n = static_cast<std::uint32_t>(corvane::testing::stress_size(60000, 25000));
  auto stage = [n](Fixture& f, std::uint32_t from, std::uint32_t to, std::vector<std::uint32_t> removes = {}) {
    {
      std::unique_ptr<MutationBuffer> buf = f.table().new_buffer();
      for (std::uint32_t k : removes) buf->stage_remove(std::vector<Value>{Value(k)});
      for (std::uint32_t k = from; k < to; ++k) {
        const std::uint32_t v = (k * 2654435761u) % (4 * n);
        buf->stage_insert(std::vector<Value>{Value(k), Value(v), Value(k % 7 == 0 ? v : k % 3)});
      }
    }
    ExecutionState state;
    f.table().merge(state);
  };
  for (std::size_t threads : {1, 15}) {
    SCOPED_TRACE(threads);
    ScopedThreadCount count(threads);
    Fixture f;
    MaintainedValueIndex values({ColumnId(1), ColumnId(2)});
    MaintainedRebuildIndex rebuild({ColumnId(1), ColumnId(2)});
    auto check = [&] {
      values.refresh(f.wrapped);
      rebuild.refresh(f.wrapped);
      EXPECT_EQ(rebuild.version(), f.table().version());
      EXPECT_EQ(rebuild.index().key_count(), values.index().key_count());
      EXPECT_TRUE(looked_up(values.index(), rebuild.index()) == entries(values.index()));
    };
    stage(f, 0, n);
    check();
    stage(f, n, n + 500);  // growth by a few rows
    check();
    stage(f, 0, n / 3);  // replaced rows: stale rows stay listed
    check();
    std::vector<std::uint32_t> gone;
    for (std::uint32_t k = 0; k < n; ++k) gone.push_back(k);
    stage(f, 0, 0, gone);  // most rows removed: renumbered
    ASSERT_GE(f.table().version().major, 1u);
    check();
    EXPECT_FALSE(rebuild.index().get(Value(4 * n + 1)).has_value());
    f.table().clear();
    check();
    EXPECT_EQ(rebuild.index().key_count(), 0u);
  }
}

// A shard keeps a value's one row in its slot and moves it to a list with
// the second; each value must list what a value index entry fed the same
// rows lists: runs, a row twice (a value in two columns), rows too large
// to sit in a slot, and the same again after a clear reuses the blocks.
TEST(MaintainedIndex, RebuildIndexShardListsAsAValueIndexEntry) {
  constexpr std::uint32_t kList = RebuildIndexShard::kList;
  const std::vector<std::vector<std::uint32_t>> cases = {
      {5},                            // one row, in the slot
      {0},                            // row 0 is not a free slot
      {5, 6, 7},                      // a run stays a range
      {5, 5},                         // one row twice
      {5, 9, 9, 12, 40, 41},          // a range turned into a block, grown
      {kList + 3},                    // too large for the slot from the first row
      {7, kList + 3, kList + 4},      // a slot's row joined by large ones
      {kList - 1, kList, kList + 1},  // the last row a slot holds, then a run past it
  };
  RebuildIndexShard shard;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (std::size_t c = 0; c < cases.size(); ++c) {
      for (std::uint32_t row : cases[c]) shard.add(Value(static_cast<std::uint32_t>(c * 7919)), RowId(row));
    }
    EXPECT_EQ(shard.size(), cases.size());
    for (std::size_t c = 0; c < cases.size(); ++c) {
      SCOPED_TRACE(c);
      SubsetArena arena;
      EntrySubset expected;
      for (std::uint32_t row : cases[c]) expected.push(RowId(row), arena);
      const Value v(static_cast<std::uint32_t>(c * 7919));
      const std::optional<SubsetView> rows = shard.get(v, RebuildIndexShard::hash_of(v));
      ASSERT_TRUE(rows.has_value());
      std::vector<std::uint32_t> got;
      rows->for_each_from(0, rows->size(), [&](RowId row) { got.push_back(row.raw()); });
      EXPECT_EQ(got, cases[c]);
      EXPECT_EQ(rows->is_dense(), expected.view(arena).is_dense());
    }
    const Value absent(1);
    EXPECT_FALSE(shard.get(absent, RebuildIndexShard::hash_of(absent)).has_value());
    shard.clear();
    EXPECT_EQ(shard.size(), 0u);
    EXPECT_FALSE(shard.get(Value(0), RebuildIndexShard::hash_of(Value(0))).has_value());
  }
}

TEST(MaintainedIndex, WrapperBuildsOverASubset) {
  Fixture f;
  f.stage(0, 20);
  ValueIndex v = f.wrapped.build_value_index(RowRange(RowId(0), RowId(20)), ColumnId(1));
  std::size_t listed = 0;
  for (auto& [key, rows] : entries(v)) listed += rows.size();
  EXPECT_EQ(listed, 20u);
  std::vector<ColumnId> cols = {ColumnId(2), ColumnId(1)};
  KeyTupleIndex k = f.wrapped.build_key_index(RowRange(RowId(0), RowId(20)), cols);
  EXPECT_EQ(entries(k).size(), 15u);
  EXPECT_THROW(f.wrapped.build_value_index(RowRange(RowId(0), RowId(21)), ColumnId(1)), corvane::InternalError);
  EXPECT_THROW(f.wrapped.build_key_index(RowRange(RowId(0), RowId(20)), {}), corvane::InternalError);
}

// Every (value, rows) in the index's visiting order, which the join reads,
// each entry's rows marked with a trailing 1 when they are kept as a range.
std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> visits(const ValueIndex& index) {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> out;
  index.for_each([&](std::span<const Value> v, SubsetView rows) {
    out.emplace_back(v[0].raw(), std::vector<std::uint32_t>{});
    rows.for_each_from(0, rows.size(), [&](RowId row) { out.back().second.push_back(row.raw()); });
    out.back().second.push_back(rows.is_dense() ? 1 : 0);
  });
  return out;
}

// The sorted-writes wrapper without its one-column loop: a refresh through
// it takes the buffered projection every other table kind takes.
class BufferedWrapper final : public TableWrapper {
 public:
  std::unique_ptr<TableWrapper> dyn_clone() const override { return std::make_unique<BufferedWrapper>(); }
  std::optional<Offset> scan_bounded(const Table& table, SubsetView subset, Offset start, std::size_t n,
                                     IdTaggedRowBuffer& out) const override {
    return inner_.scan_bounded(table, subset, start, n, out);
  }
  ValueIndex build_value_index(const Table& table, SubsetView subset, ColumnId col) const override {
    return inner_.build_value_index(table, subset, col);
  }
  KeyTupleIndex build_key_index(const Table& table, SubsetView subset, std::span<const ColumnId> cols) const override {
    return inner_.build_key_index(table, subset, cols);
  }
  std::optional<Offset> scan_project(const Table& table, SubsetView subset, std::span<const ColumnId> cols,
                                     Offset start, std::size_t n, std::span<const ScanConstraint> cs,
                                     IdTaggedRowBuffer& out) const override {
    return inner_.scan_project(table, subset, cols, start, n, cs, out);
  }
  void lookup_batch(const Table& table, Mask& mask, Bindings& bindings, std::span<const QueryEntry> key, ColumnId col,
                    Variable dst) const override {
    inner_.lookup_batch(table, mask, bindings, key, col, dst);
  }
  void lookup_batch_with_default(const Table& table, Mask& mask, Bindings& bindings, std::span<const QueryEntry> key,
                                 ColumnId col, const QueryEntry& fallback, Variable dst) const override {
    inner_.lookup_batch_with_default(table, mask, bindings, key, col, fallback, dst);
  }

 private:
  SortedWritesWrapper inner_;
};

// The index of `subset`'s live rows on `col` as a table kind without an
// in-place build files it: projected a batch at a time, then row by row.
ValueIndex filed_row_by_row(const Table& table, SubsetView subset, ColumnId col) {
  ValueIndex index = ValueIndex::for_rows(subset.size());
  const SortedWritesWrapper wrapper;
  const std::vector<ColumnId> cols{col};
  IdTaggedRowBuffer rows(1);
  Offset at = 0;
  while (true) {
    rows.clear();
    const std::optional<Offset> next = wrapper.scan_project(table, subset, cols, at, kIndexScanBatch, {}, rows);
    index.add_tagged_rows(rows);
    if (!next) break;
    at = *next;
  }
  return index;
}

// A one-column refresh of a sorted-writes table reads the rows in place;
// it must file the rows the buffered projection of other table kinds
// files, in the same order: live rows only (replaced and removed rows are
// stale), runs of one value (a flag column) and distinct values alike,
// over the whole table (a fresh index) and over each stretch a refresh
// adds (an index kept across the steps). More than one scan batch of rows
// a step, so the buffered loop resumes.
TEST(MaintainedIndex, InPlaceOneColumnRefreshFilesAsTheBufferedOne) {
  Fixture f(1, 3);
  constexpr std::uint32_t kStep = 1500;
  static_assert(kStep > kIndexScanBatch);
  // Rows (k, k % 5, flag), the flag 1 at every 40th key, else 0.
  auto stage = [&](std::uint32_t from, std::uint32_t to, std::vector<std::uint32_t> removes) {
    {
      std::unique_ptr<MutationBuffer> buf = f.table().new_buffer();
      for (std::uint32_t k : removes) buf->stage_remove(std::vector<Value>{Value(k)});
      for (std::uint32_t k = from; k < to; ++k) {
        buf->stage_insert(std::vector<Value>{Value(k), Value(k % 5), Value(k % 40 == 0 ? 1 : 0)});
      }
    }
    ExecutionState state;
    f.table().merge(state);
  };
  const TableWrapper& in_place_wrapper = f.wrapped.wrapper();
  const BufferedWrapper buffered_wrapper;
  ValueIndex probe;
  ASSERT_TRUE(in_place_wrapper.add_to_value_index(f.table(), f.table().all().as_view(), ColumnId(0), probe));
  ASSERT_FALSE(buffered_wrapper.add_to_value_index(f.table(), f.table().all().as_view(), ColumnId(0), probe));
  std::vector<MaintainedValueIndex> kept_in_place;
  std::vector<MaintainedValueIndex> kept_buffered;
  for (std::uint32_t col = 0; col < 3; ++col) {
    kept_in_place.emplace_back(std::vector<ColumnId>{ColumnId(col)});
    kept_buffered.emplace_back(std::vector<ColumnId>{ColumnId(col)});
  }
  for (std::uint32_t step = 0; step < 3; ++step) {
    stage(step * kStep / 3, step * kStep / 3 + kStep, {step * 7, step * 7 + 1});
    for (std::uint32_t col = 0; col < 3; ++col) {
      SCOPED_TRACE(::testing::Message() << "step " << step << ", column " << col);
      MaintainedValueIndex fresh_in_place({ColumnId(col)});
      MaintainedValueIndex fresh_buffered({ColumnId(col)});
      fresh_in_place.refresh(f.table(), in_place_wrapper);
      fresh_buffered.refresh(f.table(), buffered_wrapper);
      kept_in_place[col].refresh(f.table(), in_place_wrapper);
      kept_buffered[col].refresh(f.table(), buffered_wrapper);
      EXPECT_FALSE(visits(fresh_in_place.index()).empty());
      EXPECT_EQ(visits(fresh_in_place.index()), visits(fresh_buffered.index()));
      EXPECT_EQ(visits(kept_in_place[col].index()), visits(kept_buffered[col].index()));
      // A one-off build over the same rows, and over every third of them.
      const Subset all = f.table().all();
      std::vector<RowId> thirds;
      for (std::uint32_t r = 0; r < all.size(); r += 3) thirds.push_back(RowId(r));
      for (const SubsetView rows : {all.as_view(), SubsetView(std::span<const RowId>(thirds))}) {
        EXPECT_EQ(visits(in_place_wrapper.build_value_index(f.table(), rows, ColumnId(col))),
                  visits(filed_row_by_row(f.table(), rows, ColumnId(col))));
      }
    }
  }
  for (const TableWrapper* wrapper : {&in_place_wrapper, static_cast<const TableWrapper*>(&buffered_wrapper)}) {
    MaintainedValueIndex beyond({ColumnId(3)});
    EXPECT_THROW(beyond.refresh(f.table(), *wrapper), corvane::InternalError);
  }
}

// The visits of a value index kept by refreshes, from a model of what the
// join's order of matches rests on: since the table last renumbered its
// rows, each row live when a refresh reached it stays listed under its
// value (going stale later does not unlist it); each shard visits its
// values in the order of their first listed row; and a renumbering lists
// the live rows anew, in their new numbers. An index carried across a
// renumbering rather than rebuilt must still visit so: the steps make
// values' first rows go stale before each renumbering, which moves those
// values behind others of their shard, and leave rows unread by any
// refresh when the table renumbers.
TEST(MaintainedIndex, KeptValueIndexVisitsInFirstListingOrderSinceTheRenumbering) {
  Fixture f(1, 3);
  // Rows (k, (k * 7 + salt) % 11, (k + salt) % 97): a replaced key's new
  // row has new values.
  auto stage = [&](std::uint32_t from, std::uint32_t to, std::uint32_t salt, std::uint32_t remove_from,
                   std::uint32_t remove_to) {
    {
      std::unique_ptr<MutationBuffer> buf = f.table().new_buffer();
      for (std::uint32_t k = remove_from; k < remove_to; ++k) buf->stage_remove(std::vector<Value>{Value(k)});
      for (std::uint32_t k = from; k < to; ++k) {
        buf->stage_insert(std::vector<Value>{Value(k), Value((k * 7 + salt) % 11), Value((k + salt) % 97)});
      }
    }
    ExecutionState state;
    f.table().merge(state);
  };
  using Visits = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;
  struct Model {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listed;  // (value, row) in listing order
    TableVersion version;
  };
  auto model_refresh = [&](Model& m, std::uint32_t col) {
    const TableVersion v = f.table().version();
    if (v.major != m.version.major) m.listed.clear();
    const RowId from = v.major != m.version.major ? RowId(0) : m.version.minor;
    IdTaggedRowBuffer live(3);
    f.wrapped.scan_bounded(RowRange(from, v.minor), 0, v.minor.index(), live);
    live.for_each([&](std::span<const Value> row, RowId id) { m.listed.emplace_back(row[col].raw(), id.raw()); });
    m.version = v;
  };
  // In visits' form: rows, then 1 when they are one run (kept as a range).
  auto expected = [](const Model& m) {
    std::vector<std::uint32_t> values;
    std::map<std::uint32_t, std::vector<std::uint32_t>> rows;
    for (auto [v, row] : m.listed) {
      if (rows.find(v) == rows.end()) values.push_back(v);
      rows[v].push_back(row);
    }
    std::stable_sort(values.begin(), values.end(), [](std::uint32_t a, std::uint32_t b) {
      return ValueIndex::sharded_shard_of(Value(a)) < ValueIndex::sharded_shard_of(Value(b));
    });
    Visits out;
    for (std::uint32_t v : values) {
      std::vector<std::uint32_t> r = rows[v];
      const bool run = r.back() - r.front() + 1 == r.size();
      r.push_back(run ? 1 : 0);
      out.emplace_back(v, std::move(r));
    }
    return out;
  };
  struct Step {
    const char* what;
    std::uint32_t from, to, salt, remove_from, remove_to;
    bool refresh;
  };
  const std::vector<Step> steps = {
      {"first rows", 0, 300, 0, 0, 0, true},
      {"first third replaced", 0, 100, 1, 0, 0, true},
      {"half removed: renumbered", 0, 0, 0, 100, 250, true},
      {"grown, the first rows replaced, not read", 300, 500, 2, 0, 0, false},
      {"replaced again, not read", 0, 60, 3, 0, 0, false},
      {"most removed: renumbered with rows no refresh read", 0, 0, 0, 250, 480, true},
      {"grown after the renumbering", 500, 700, 4, 0, 0, true},
      {"replaced after the renumbering", 0, 50, 5, 0, 0, true},
  };
  std::vector<MaintainedValueIndex> kept;
  std::vector<Model> models(3);
  for (std::uint32_t col = 0; col < 3; ++col) kept.emplace_back(std::vector<ColumnId>{ColumnId(col)});
  for (const Step& step : steps) {
    stage(step.from, step.to, step.salt, step.remove_from, step.remove_to);
    if (!step.refresh) continue;
    for (std::uint32_t col = 0; col < 3; ++col) {
      SCOPED_TRACE(::testing::Message() << step.what << ", column " << col);
      kept[col].refresh(f.wrapped);
      model_refresh(models[col], col);
      EXPECT_EQ(visits(kept[col].index()), expected(models[col]));
    }
  }
  EXPECT_EQ(f.table().version().major, 2u);
}

}  // namespace maintained_index_test
}  // namespace sarvik
