// The union-find table: unions staged as rows, its computed rows, lookups,
// sort-free constraints on the timestamp column, the rebuilder, and the
// same rows at 1 and at 15 threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/displaced_wrapper.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace displaced_table_test {

using Row = std::array<std::uint32_t, 3>;

MergeResult unite(Table& t, std::vector<Row> rows) {
  {
    std::unique_ptr<MutationBuffer> buf = t.new_buffer();
    for (const Row& r : rows) buf->stage_insert(std::vector<Value>{Value(r[0]), Value(r[1]), Value(r[2])});
  }
  ExecutionState state;
  return t.merge(state);
}

std::vector<Row> rows_of(const DisplacedTable& t) {
  std::vector<Row> out;
  for (std::size_t i = 0; i < t.len(); ++i) {
    auto r = t.row_at(RowId::from_usize(i));
    out.push_back({r[0].raw(), r[1].raw(), r[2].raw()});
  }
  return out;
}

std::optional<std::uint32_t> look(const Table& t, std::uint32_t key, std::uint32_t col) {
  std::optional<Value> v = t.lookup(std::vector<Value>{Value(key)}, ColumnId(col));
  if (!v) return std::nullopt;
  return v->raw();
}

std::string fault_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const corvane::InternalError& e) {
    return e.what();
  }
  return "no fault";
}

TEST(DisplacedTable, UnionsBecomeRows) {
  DisplacedTable t;
  EXPECT_EQ(unite(t, {{5, 5, 1}}), (MergeResult{false, false}));
  EXPECT_EQ(t.len(), 0u);
  EXPECT_EQ(unite(t, {{3, 7, 1}}), (MergeResult{true, true}));
  EXPECT_EQ(rows_of(t), (std::vector<Row>{{7, 3, 1}}));
  EXPECT_EQ(look(t, 7, 0), 7u);
  EXPECT_EQ(look(t, 7, 1), 3u);
  EXPECT_EQ(look(t, 7, 2), 1u);
  EXPECT_EQ(look(t, 3, 1), 3u);
  EXPECT_EQ(look(t, 3, 0), std::nullopt);
  EXPECT_EQ(look(t, 3, 2), std::nullopt);
  EXPECT_EQ(look(t, 1000, 1), 1000u);
  EXPECT_EQ(look(t, 1000, 0), std::nullopt);
  ExecutionState state;
  EXPECT_EQ(t.merge(state), (MergeResult{false, false}));

  DisplacedTable u;
  unite(u, {{4, 9, 1}, {2, 4, 2}});
  EXPECT_EQ(rows_of(u), (std::vector<Row>{{9, 2, 1}, {4, 2, 2}}));
  EXPECT_EQ(u.get_row(std::vector<Value>{Value(4)})->second, RowId(1));
  EXPECT_EQ(u.updates_since(1).rows(), (std::vector<RowId>{RowId(1)}));
  EXPECT_EQ(fault_of([&] { u.updates_since(3); }), "attempting to create malformed range RowId(3)..RowId(2)");
  EXPECT_EQ(fault_of([&] { u.lookup(std::vector<Value>{}, ColumnId(1)); }), "attempt to lookup a row with the wrong key");

  u.clear();
  EXPECT_EQ(look(u, 9, 1), 9u);
  EXPECT_EQ(look(u, 9, 0), std::nullopt);
  EXPECT_TRUE(u.all().empty());
  EXPECT_EQ(u.version().major, 1u);

  DisplacedTable v;
  EXPECT_EQ(fault_of([&] { unite(v, {{1, 2, 5}, {3, 4, 4}}); }), "must insert rows with increasing timestamps");
  DisplacedTable w;
  EXPECT_EQ(unite(w, {{1, 2, 5}, {3, 4, 5}}), (MergeResult{true, true}));
  std::unique_ptr<MutationBuffer> buf = w.new_buffer();
  EXPECT_EQ(fault_of([&] { buf->stage_remove(std::vector<Value>{Value(1)}); }),
            "attempting to remove data from a DisplacedTable");
  EXPECT_EQ(fault_of([&] { buf->stage_insert(std::vector<Value>{Value(1)}); }),
            "attempting to add a row with mismatched arity to table");
  TableSpec spec = w.spec();
  EXPECT_TRUE(spec.uncacheable(ColumnId(1)));
  EXPECT_FALSE(spec.uncacheable(ColumnId(0)));
  EXPECT_FALSE(spec.allows_delete);
}

TEST(DisplacedTable, ConstraintSubsets) {
  DisplacedTable t;
  // Timestamps 1, 1, 3, 3, 3, 7 on ids 1..6 displaced by 0.
  unite(t, {{0, 1, 1}, {0, 2, 1}, {0, 3, 3}, {0, 4, 3}, {0, 5, 3}, {0, 6, 7}});
  const ColumnId ts(2);
  struct Case {
    ScanConstraint c;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> range;
  };
  const Case cases[] = {
      {ScanConstraint::eq_const(ts, Value(3)), {{2, 5}}},  {ScanConstraint::eq_const(ts, Value(2)), std::nullopt},
      {ScanConstraint::lt_const(ts, Value(3)), {{0, 2}}},  {ScanConstraint::le_const(ts, Value(3)), {{0, 5}}},
      {ScanConstraint::gt_const(ts, Value(3)), {{5, 6}}},  {ScanConstraint::ge_const(ts, Value(4)), {{5, 6}}},
      {ScanConstraint::eq_const(ColumnId(0), Value(4)), {{3, 4}}},
      {ScanConstraint::eq_const(ColumnId(0), Value(0)), {{0, 0}}},
      {ScanConstraint::eq_const(ColumnId(1), Value(0)), std::nullopt},
      {ScanConstraint::lt_const(ColumnId(0), Value(3)), std::nullopt},
  };
  for (const Case& k : cases) {
    std::optional<Subset> got = t.constraint_subset(k.c);
    ASSERT_EQ(got.has_value(), k.range.has_value()) << debug(k.c);
    if (got) {
      EXPECT_EQ(got->range(), RowRange(RowId(k.range->first), RowId(k.range->second))) << debug(k.c);
    }
  }
  // Filters test the computed rows.
  Subset all = t.all();
  EXPECT_EQ(t.filter(std::move(all), ScanConstraint::eq_const(ColumnId(1), Value(0))).size(), 6u);
}

TEST(DisplacedTable, RebuilderCanonicalisesRows) {
  DisplacedTable t;
  unite(t, {{4, 9, 1}});
  std::vector<ColumnId> cols = {ColumnId(1)};
  std::unique_ptr<Rebuilder> rb = t.rebuilder(cols);
  EXPECT_EQ(rb->hint_column(), ColumnId(0));
  RowBuffer rows(2);
  rows.add_row(std::vector<Value>{Value(1), Value(9)});
  rows.add_row(std::vector<Value>{Value(2), Value(3)});
  IdTaggedRowBuffer out(2);
  ExecutionState state;
  rb->rebuild_rows(rows, 0, 2, out, state);
  ASSERT_EQ(out.size(), 1u);
  auto [values, id] = out.get_row(RowId(0));
  EXPECT_EQ(values[1], Value(4));
  EXPECT_EQ(id, RowId(0));

  std::vector<Value> some = {Value(9), Value(2)};
  EXPECT_TRUE(rb->rebuild_values(some));
  EXPECT_EQ(some[0], Value(4));

  // rebuild_subset with no listed columns marks every scanned row stale.
  WrappedTable other = wrap_displaced(std::make_unique<DisplacedTable>());
  unite(other.table(), {{1, 2, 1}, {3, 4, 1}});
  std::unique_ptr<Rebuilder> none = t.rebuilder({});
  IdTaggedRowBuffer scanned(3);
  none->rebuild_subset(other.table(), other.wrapper(), other->all().as_view(), scanned, state);
  ASSERT_EQ(scanned.size(), 2u);
  scanned.for_each([](std::span<const Value> v, RowId) { EXPECT_EQ(v[0], kStale); });
}

TEST(DisplacedTable, DroppedBuffersAndCopies) {
  auto t = std::make_unique<DisplacedTable>();
  { std::unique_ptr<MutationBuffer> empty = t->new_buffer(); }
  unite(*t, {{1, 2, 1}});
  std::unique_ptr<MutationBuffer> late = t->new_buffer();
  late->stage_insert(std::vector<Value>{Value(3), Value(4), Value(2)});
  std::unique_ptr<Table> copy = t->dyn_clone();
  late.reset();
  ExecutionState state;
  // Staged rows stay with the source; the copy has its own queue.
  EXPECT_EQ(copy->merge(state), (MergeResult{false, false}));
  EXPECT_EQ(t->merge(state), (MergeResult{true, true}));
  EXPECT_EQ(copy->len(), 1u);
  std::unique_ptr<MutationBuffer> orphan = t->new_buffer();
  orphan->stage_insert(std::vector<Value>{Value(5), Value(6), Value(3)});
  t.reset();
  orphan.reset();
}

// Unions staged from pool tasks: the rows at 1 and at 15 threads.
std::vector<Row> staged_unions(std::size_t threads) {
  ScopedThreadCount count(threads);
  const std::size_t n = corvane::testing::stress_size(200000, 25000);
  DisplacedTable t;
  parallel_for(n, [&](std::size_t begin, std::size_t end) {
    std::unique_ptr<MutationBuffer> buf = t.new_buffer();
    for (std::size_t i = begin; i < end; ++i) {
      std::uint32_t a = static_cast<std::uint32_t>((i * 2654435761u) % n);
      std::uint32_t b = static_cast<std::uint32_t>((i * 40503u + 17) % n);
      buf->stage_insert(std::vector<Value>{Value(a), Value(b), Value(1)});
    }
  });
  ExecutionState state;
  t.merge(state);
  return rows_of(t);
}

TEST(DisplacedTable, SameRowsAtOneAndFifteenThreads) {
  std::vector<Row> one = staged_unions(1);
  EXPECT_GT(one.size(), 1000u);
  EXPECT_TRUE(one == staged_unions(15));
}

}  // namespace displaced_table_test
}  // namespace sarvik
