// The union-find table: unions staged as rows, its computed rows, lookups,
// sort-free constraints on the timestamp column, the rebuilder, the form
// whose rows carry their union's reason, and the same rows at 1 and at 15
// threads.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/displaced_wrapper.h"
#include "sarvik/core-relations/row_store.h"
#include "sarvik/core-relations/sorted_writes_table.h"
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

// Unions of ids far beyond every id entered before turn the index and the
// union-find sparse before the union-find enters those ids; the rows, the
// finds and the union-find's size are those of entering every id named,
// an id staged twice with itself among them, in either order of the steps.
TEST(DisplacedTable, UnionsFarBeyondTheEnteredIdsGoSparseWithTheSameSize) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<Row> expected;
    std::size_t size;
    bool dense;
  };
  const std::vector<Case> cases = {
      {"a pair far beyond", {{1, 2, 1}, {500000, 400000, 2}}, {{2, 1, 1}, {500000, 400000, 2}}, 500001, false},
      {"an id with itself beyond the rest", {{1, 2, 1}, {400000, 300000, 2}, {900000, 900000, 3}},
       {{2, 1, 1}, {400000, 300000, 2}}, 900001, false},
      {"an old id with a new one", {{1, 2, 1}, {2, 700000, 2}}, {{2, 1, 1}, {700000, 1, 2}}, 700001, false},
      // Dense still: the id is entered though nothing is united.
      {"an id with itself alone", {{7, 7, 1}}, {}, 8, true},
      {"an id with itself beyond a dense array", {{1, 2, 1}, {40, 40, 2}}, {{2, 1, 1}}, 41, true},
  };
  for (const Case& c : cases) {
    DisplacedTable t;
    for (const Row& r : c.rows) unite(t, {r});
    EXPECT_EQ(rows_of(t), c.expected) << c.what;
    EXPECT_EQ(t.union_find().dense(), c.dense) << c.what;
    EXPECT_EQ(t.union_find().size(), c.size) << c.what;
    for (const Row& r : c.expected) EXPECT_EQ(t.find(Value(r[0])), Value(r[1])) << c.what;
  }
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
  // The kind a rebuild checks every table by, without making a rebuilder.
  EXPECT_EQ(t.rebuilder_kind(), Table::RebuilderKind::kWithHint);
  RowStore rows(2);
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

  // Runs short enough to skip the loads ahead and long enough to take
  // them rebuild the same rows, from any start.
  for (const std::size_t n : {std::size_t{3}, std::size_t{63}, std::size_t{64}, std::size_t{200}}) {
    for (const std::size_t start : {std::size_t{0}, std::size_t{5}}) {
      RowStore many(2);
      for (std::size_t i = 0; i < start + n; ++i) {
        many.add_row(std::vector<Value>{Value::from_usize(i), Value(i % 3 == 0 ? 9 : 3)});
      }
      IdTaggedRowBuffer rebuilt(2);
      rb->rebuild_rows(many, start, start + n, rebuilt, state);
      std::vector<std::size_t> expected;
      for (std::size_t i = start; i < start + n; ++i) {
        if (i % 3 == 0) expected.push_back(i);
      }
      std::vector<std::size_t> got;
      rebuilt.for_each([&](std::span<const Value> v, RowId row) {
        EXPECT_EQ(v[1], Value(4)) << n;
        got.push_back(row.index());
      });
      EXPECT_EQ(got, expected) << n << " from " << start;
    }
  }

  // With two rebuild columns, a row is rebuilt once whichever of them
  // moved, each canonical in the one row given back and the column outside
  // them left as it was.
  {
    DisplacedTable two;
    unite(two, {{4, 9, 1}, {2, 7, 1}});
    std::unique_ptr<Rebuilder> both = two.rebuilder(std::vector<ColumnId>{ColumnId(1), ColumnId(2)});
    struct Case {
      std::array<std::uint32_t, 3> row;
      std::optional<std::array<std::uint32_t, 3>> rebuilt;
    };
    const std::vector<Case> cases = {
        {{9, 3, 5}, std::nullopt},     // neither moved (column 0 is not rebuilt)
        {{1, 9, 5}, {{1, 4, 5}}},      // the first
        {{1, 3, 7}, {{1, 3, 2}}},      // the second
        {{1, 9, 7}, {{1, 4, 2}}},      // both
        {{1, 7, 9}, {{1, 2, 4}}},      // both, each to the other's root
    };
    for (const std::size_t copies : {std::size_t{1}, std::size_t{40}}) {
      RowStore rows(3);
      for (std::size_t k = 0; k < copies; ++k) {
        for (const Case& c : cases) rows.add_row(std::vector<Value>{Value(c.row[0]), Value(c.row[1]), Value(c.row[2])});
      }
      IdTaggedRowBuffer out(3);
      both->rebuild_rows(rows, 0, rows.size(), out, state);
      std::vector<std::pair<std::size_t, std::array<std::uint32_t, 3>>> expected;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const auto& r = cases[i % cases.size()].rebuilt) expected.emplace_back(i, *r);
      }
      std::vector<std::pair<std::size_t, std::array<std::uint32_t, 3>>> got;
      out.for_each([&](std::span<const Value> v, RowId row) {
        got.emplace_back(row.index(), std::array<std::uint32_t, 3>{v[0].raw(), v[1].raw(), v[2].raw()});
      });
      EXPECT_EQ(got, expected) << copies;
    }
  }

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

// A sealed table merges what was queued at the seal, whatever is staged
// after it, and a copy that takes the staged writes over takes the sealed
// ones too; a table of another kind cannot seal.
TEST(DisplacedTable, ASealedMergeAppliesOnlyTheWritesQueuedBeforeTheSeal) {
  auto stage = [](Table& t, Row r) {
    std::unique_ptr<MutationBuffer> buf = t.new_buffer();
    buf->stage_insert(std::vector<Value>{Value(r[0]), Value(r[1]), Value(r[2])});
  };
  DisplacedTable t;
  EXPECT_TRUE(t.merges_alone());
  stage(t, {1, 2, 1});
  t.seal_staged_writes();
  stage(t, {3, 4, 2});
  t.seal_staged_writes();  // a second seal adds to the first
  stage(t, {5, 6, 3});
  ExecutionState state;
  EXPECT_EQ(t.merge(state), (MergeResult{true, true}));
  EXPECT_EQ(rows_of(t), (std::vector<Row>{{2, 1, 1}, {4, 3, 2}}));
  EXPECT_TRUE(t.has_staged_writes());
  EXPECT_EQ(t.merge(state), (MergeResult{true, true}));
  EXPECT_EQ(rows_of(t), (std::vector<Row>{{2, 1, 1}, {4, 3, 2}, {6, 5, 3}}));
  EXPECT_FALSE(t.has_staged_writes());

  // Sealed, with nothing queued after: still staged, and the copy that
  // takes the writes over merges them.
  stage(t, {7, 8, 4});
  t.seal_staged_writes();
  EXPECT_TRUE(t.has_staged_writes());
  std::unique_ptr<Table> copy = t.dyn_clone();
  copy->take_staged_writes(t);
  EXPECT_FALSE(t.has_staged_writes());
  EXPECT_EQ(t.merge(state), (MergeResult{false, false}));
  EXPECT_EQ(copy->merge(state), (MergeResult{true, true}));
  EXPECT_EQ(copy->len(), 4u);

  SortedWritesTable other(1, 2, std::nullopt, {}, nullptr);
  EXPECT_FALSE(other.merges_alone());
  EXPECT_EQ(fault_of([&] { other.seal_staged_writes(); }),
            "a table whose merge reaches other tables cannot seal its staged writes");
}

// The batches are applied in key order whatever order their flushes reached
// the queue in, for keys of one number (a flush's key is its task's key and
// one more) and for keys of different lengths, some longer than the four
// numbers a key keeps inline, compared number by number.
TEST(DisplacedTable, BatchesApplyInKeyOrderWhateverOrderTheyArrive) {
  // Each key's batch displaces one id, 10 + the key's place in key order;
  // listed scrambled, so that the spawns flush out of order.
  using Keyed = std::vector<std::pair<TaskKey, std::uint32_t>>;
  const std::pair<std::string, Keyed> cases[] = {
      {"short keys", {{{5}, 13}, {{2}, 11}, {{9}, 14}, {{0}, 10}, {{12}, 15}, {{3}, 12}}},
      {"long keys",
       {{{7}, 16}, {{2, 6, 1, 1, 1, 1}, 13}, {{1, 9, 9, 9, 9, 9, 9}, 10}, {{3}, 15}, {{2, 6, 1, 1, 1, 0}, 12},
        {{2, 7}, 14}, {{2, 5, 8, 8, 8}, 11}}},
  };
  for (const auto& [name, keyed] : cases) {
    for (std::size_t threads : {1, 15}) {
      ScopedThreadCount count(threads);
      DisplacedTable t;
      TaskScope scope;
      for (const auto& [key, id] : keyed) {
        scope.spawn_under(key, [&t, id = id] {
          std::unique_ptr<MutationBuffer> buf = t.new_buffer();
          buf->stage_insert(std::vector<Value>{Value(0), Value(id), Value(1)});
        });
      }
      scope.wait();
      ExecutionState state;
      t.merge(state);
      std::vector<Row> expected;
      for (std::uint32_t id = 10; id < 10 + keyed.size(); ++id) expected.push_back({id, 0, 1});
      EXPECT_EQ(rows_of(t), expected) << name << " at " << threads << " threads";
    }
  }
}

using ReasonedRow = std::array<std::uint32_t, 4>;

MergeResult unite_for(Table& t, const std::vector<ReasonedRow>& rows) {
  {
    std::unique_ptr<MutationBuffer> buf = t.new_buffer();
    for (const ReasonedRow& r : rows) {
      buf->stage_insert(std::vector<Value>{Value(r[0]), Value(r[1]), Value(r[2]), Value(r[3])});
    }
  }
  ExecutionState state;
  return t.merge(state);
}

// Every row as the wrapper's scan gives it.
std::vector<ReasonedRow> scanned_rows(const WrappedTable& t) {
  IdTaggedRowBuffer out(4);
  (void)t.wrapper().scan_bounded(t.table(), t->all().as_view(), 0, t->len(), out);
  std::vector<ReasonedRow> rows;
  out.for_each([&](std::span<const Value> v, RowId) { rows.push_back({v[0].raw(), v[1].raw(), v[2].raw(), v[3].raw()}); });
  return rows;
}

TEST(DisplacedTable, TheFormWithReasonsKeepsEachUnionsReason) {
  WrappedTable wrapped = wrap_displaced(DisplacedTable::with_reasons());
  Table& t = wrapped.table();
  EXPECT_EQ(t.spec().arity(), 4u);
  // 9 joins 4 for reason 70; 2 then displaces 4's root; a union inside the
  // class (9 and 2) records nothing, so its reason 72 is nowhere.
  EXPECT_EQ(unite_for(t, {{4, 9, 1, 70}, {2, 4, 2, 71}, {9, 2, 2, 72}}), (MergeResult{true, true}));
  EXPECT_EQ(scanned_rows(wrapped), (std::vector<ReasonedRow>{{9, 2, 1, 70}, {4, 2, 2, 71}}));
  EXPECT_EQ(look(t, 9, 3), 70u);
  EXPECT_EQ(look(t, 4, 3), 71u);
  EXPECT_EQ(look(t, 2, 3), std::nullopt);
  EXPECT_EQ(look(t, 9, 1), 2u);
  auto row = t.get_row(std::vector<Value>{Value(4)});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(std::vector<Value>(row->first->begin(), row->first->end()),
            (std::vector<Value>{Value(4), Value(2), Value(2), Value(71)}));

  // Constraints, projections and indexes reach the reason column.
  Subset all = t.all();
  EXPECT_EQ(t.filter(std::move(all), ScanConstraint::eq_const(ColumnId(3), Value(71))).rows(),
            (std::vector<RowId>{RowId(1)}));
  const ColumnId reason_then_id[] = {ColumnId(3), ColumnId(0)};
  IdTaggedRowBuffer projected(2);
  (void)wrapped.wrapper().scan_project(t, t.all().as_view(), reason_then_id, 0, 2, {}, projected);
  std::vector<std::vector<Value>> got;
  projected.for_each([&](std::span<const Value> v, RowId) { got.emplace_back(v.begin(), v.end()); });
  EXPECT_EQ(got, (std::vector<std::vector<Value>>{{Value(70), Value(9)}, {Value(71), Value(4)}}));
  EXPECT_EQ(wrapped.wrapper().build_value_index(t, t.all().as_view(), ColumnId(3)).key_count(), 2u);

  // A copy keeps the reasons; a clear drops them with the rows.
  std::unique_ptr<Table> copy = t.dyn_clone();
  t.clear();
  EXPECT_EQ(unite_for(t, {{5, 6, 3, 80}}), (MergeResult{true, true}));
  EXPECT_EQ(look(t, 6, 3), 80u);
  EXPECT_EQ(look(*copy, 9, 3), 70u);
  EXPECT_EQ(look(*copy, 6, 3), std::nullopt);

  // Columns and rows of the wrong width, in both forms.
  DisplacedTable plain;
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string fault;
  };
  const Case cases[] = {
      {"a three-value union", [&] { unite(t, {{1, 2, 3}}); }, "attempting to add a row with mismatched arity to table"},
      {"a reasoned union into the plain form", [&] { unite_for(plain, {{1, 2, 3, 4}}); },
       "attempting to add a row with mismatched arity to table"},
      {"column 4", [&] { (void)look(t, 6, 4); }, "ColumnId(4) is beyond the 4 columns of the union-find table"},
      {"column 3 of the plain form", [&] { (void)look(plain, 6, 3); },
       "ColumnId(3) is beyond the 3 columns of the union-find table"},
      {"an index on column 4",
       [&] { (void)wrapped.wrapper().build_value_index(t, t.all().as_view(), ColumnId(4)); },
       "ColumnId(4) is beyond the 4 columns of the union-find table"},
      {"a constraint on column 4",
       [&] { (void)t.filter(t.all(), ScanConstraint::eq_const(ColumnId(4), Value(1))); },
       "constraint on a column beyond the 4 columns of the union-find table"},
  };
  for (const Case& c : cases) EXPECT_EQ(fault_of(c.call), c.fault) << c.name;
}

// Unions staged from pool tasks: the rows at 1 and at 15 threads, in both
// forms (each union's reason is its position). A second merge stages pairs
// that the first already joined, pairs across its classes and ids the
// union-find has not seen, the largest in a pair with itself.
struct Staged {
  std::vector<ReasonedRow> rows;
  std::size_t union_find_size;
  friend bool operator==(const Staged&, const Staged&) = default;
};

Staged staged_unions(std::size_t threads, bool with_reasons) {
  ScopedThreadCount count(threads);
  const std::size_t n = corvane::testing::stress_size(200000, 25000);
  WrappedTable t = wrap_displaced(with_reasons ? DisplacedTable::with_reasons() : std::make_unique<DisplacedTable>());
  auto stage = [&](std::size_t ids, std::uint32_t ts, std::size_t largest) {
    parallel_for(n, [&](std::size_t begin, std::size_t end) {
      std::unique_ptr<MutationBuffer> buf = t->new_buffer();
      for (std::size_t i = begin; i < end; ++i) {
        std::uint32_t a = static_cast<std::uint32_t>((i * 2654435761u) % ids);
        std::uint32_t b = static_cast<std::uint32_t>((i * 40503u + 17) % ids);
        if (i + 1 == n) a = b = static_cast<std::uint32_t>(largest);
        std::vector<Value> row{Value(a), Value(b), Value(ts)};
        if (with_reasons) row.push_back(Value(static_cast<std::uint32_t>(i)));
        buf->stage_insert(row);
      }
    });
    ExecutionState state;
    t->merge(state);
  };
  stage(n, 1, 0);
  stage(2 * n, 2, 3 * n);
  const auto& table = static_cast<const DisplacedTable&>(t.table());
  Staged out{{}, table.union_find().size()};
  if (with_reasons) {
    out.rows = scanned_rows(t);
    return out;
  }
  for (const Row& r : rows_of(table)) out.rows.push_back({r[0], r[1], r[2], 0});
  return out;
}

TEST(DisplacedTable, SameRowsAtOneAndFifteenThreads) {
  for (bool with_reasons : {false, true}) {
    Staged one = staged_unions(1, with_reasons);
    EXPECT_GT(one.rows.size(), 1000u);
    EXPECT_GT(one.rows.back()[2], 1u);
    EXPECT_EQ(one.union_find_size, 3 * corvane::testing::stress_size(200000, 25000) + 1);
    EXPECT_TRUE(one == staged_unions(15, with_reasons)) << "with reasons: " << with_reasons;
  }
}


// Unions staged from pool tasks in shapes whose roots the pool resolves
// before the unions are made, and whose unions it makes class by class:
// many small classes (each new id joins one of a few thousand, now and
// then two of them meet), one reversed chain (every pair in one class,
// each union putting a new root on top), blocks of ids joined in scrambled
// order (thousands of classes, each made by unions that meet roots the
// merge displaced), ids scattered thinly over millions, a thin merge in
// the scratch a dense one left, and rising
// timestamps within a merge. The rows, with reasons, and every id's representative
// are those of one thread at 2, 4, 8 and 15, and a lookup by each row's
// displaced id finds that row (the pool's unions index their rows after
// writing them); a union whose timestamp falls
// faults the same way at each, after the same rows, whether all of them
// fall or one among rising ones.
struct Shape {
  std::string name;
  std::function<ReasonedRow(std::size_t i, std::size_t n)> pair;
  bool falls = false;
};

struct Outcome {
  std::vector<ReasonedRow> rows;
  std::vector<std::uint32_t> representatives;
  // The row a lookup by each row's displaced id finds, in row order.
  std::vector<std::uint32_t> found;
  std::string fault;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome unite_shape(const Shape& shape, std::size_t threads) {
  ScopedThreadCount count(threads);
  const std::size_t n = corvane::testing::stress_size(300000, 30000);
  WrappedTable t = wrap_displaced(DisplacedTable::with_reasons());
  Outcome out;
  for (std::size_t round = 0; round < 2; ++round) {
    parallel_for(n, [&](std::size_t begin, std::size_t end) {
      std::unique_ptr<MutationBuffer> buf = t->new_buffer();
      for (std::size_t i = begin; i < end; ++i) {
        ReasonedRow r = shape.pair(i + round * n, n);
        buf->stage_insert(std::vector<Value>{Value(r[0]), Value(r[1]), Value(r[2]), Value(r[3])});
      }
    });
    ExecutionState state;
    out.fault = fault_of([&] { t->merge(state); });
    if (out.fault != "no fault") break;
  }
  out.rows = scanned_rows(t);
  for (const ReasonedRow& r : out.rows) {
    auto row = t->get_row(std::vector<Value>{Value(r[0])});
    out.found.push_back(row ? row->second.raw() : std::numeric_limits<std::uint32_t>::max());
  }
  // After a fault only the rows made before it are the same: the union-find
  // may have room for ids the merge did not reach.
  if (out.fault != "no fault") return out;
  const auto& table = static_cast<const DisplacedTable&>(t.table());
  for (std::uint32_t id = 0; id < table.union_find().size(); ++id) out.representatives.push_back(table.find(Value(id)).raw());
  return out;
}

TEST(DisplacedTable, ClassesUnitedApartAsInStagingOrder) {
  auto reason = [](std::size_t i) { return static_cast<std::uint32_t>(i); };
  auto id = [](std::size_t i) { return static_cast<std::uint32_t>(i); };
  const Shape shapes[] = {
      {"many small classes",
       [&](std::size_t i, std::size_t n) -> ReasonedRow {
         const std::uint32_t ts = id(1 + 4 * i / n);
         if (i % 5000 == 17) return {id(i % 2003), id((i / 7) % 2003), ts, reason(i)};
         // Every third new id is named again by a later pair.
         return {id(2003 + i - (i % 3 == 2 ? 1 : 0)), id((i * 7919) % 2003), ts, reason(i)};
       }},
      {"a reversed chain",
       [&](std::size_t i, std::size_t n) -> ReasonedRow {
         const std::size_t k = 2 * n - i;
         return {id(k + 1), id(k), id(1 + i / n), reason(i)};
       }},
      {"blocks joined in scrambled order",
       [&](std::size_t i, std::size_t n) -> ReasonedRow {
         // Blocks of 64 ids, each pair two members of one block, so that
         // a merge makes thousands of classes, each by unions that land on
         // roots displaced earlier in the same merge, and names pairs its
         // own unions already joined.
         const std::size_t block = (i * 2654435761u) % (n / 16);
         const std::size_t a = (i * 40503u) % 64;
         const std::size_t b = (i * 9973u + 5) % 64;
         return {id(block * 64 + a), id(block * 64 + b), id(1 + i / n), reason(i)};
       }},
      {"few ids spread over many",
       [&](std::size_t i, std::size_t n) -> ReasonedRow {
         // One pair in sixteen names two ids 256 apart from their
         // neighbours, a few of the first joining each of the second; the
         // rest unite an id with itself, so that the merge's ids are
         // scattered thinly over all the ids there are.
         const std::uint32_t ts = id(1 + 4 * i / n);
         if (i % 16 != 0) return {id(i % 2003), id(i % 2003), ts, reason(i)};
         const std::size_t k = i / 16;
         return {id(k * 256 + 7), id(((k * 7919) % (n / 48)) * 256 + 3), ts, reason(i)};
       }},
      {"a thin merge after a dense one",
       [&](std::size_t i, std::size_t n) -> ReasonedRow {
         // The first merge joins blocks of 64 ids as above, naming most of
         // its cells; the second joins one pair in sixteen across blocks
         // and unites each other id with itself, so that it clears only
         // its pairs' cells, in the cells the first merge left behind.
         if (i < n) {
           const std::size_t block = (i * 2654435761u) % (n / 16);
           return {id(block * 64 + (i * 40503u) % 64), id(block * 64 + (i * 9973u + 5) % 64), 1, reason(i)};
         }
         const std::size_t k = i - n;
         if (k % 16 != 0) return {id(k % 2003), id(k % 2003), 2, reason(i)};
         return {id(((k * 7919) % (n / 16)) * 64 + 1), id(((k * 104729) % (n / 16)) * 64 + 2), 2, reason(i)};
       }},
      {"falling timestamps",
       [&](std::size_t i, std::size_t n) -> ReasonedRow {
         return {id(i + 1), id(i / 2), id(2 * n - i), reason(i)};
       },
       true},
      {"one timestamp falling among rising ones",
       [&](std::size_t i, std::size_t n) -> ReasonedRow {
         // Pairs that never meet, one of them in the middle of the first
         // merge stamped below those before it, so that only a look at
         // every pair, not at where the pool's pieces of them begin and
         // end, sees the fall.
         const std::uint32_t ts = i == n / 2 + 3 ? 1 : id(10 + 4 * i / n);
         return {id(2 * i + 1), id(2 * i), ts, reason(i)};
       },
       true},
  };
  for (const Shape& shape : shapes) {
    const Outcome one = unite_shape(shape, 1);
    for (std::size_t threads : {2, 4, 8, 15}) {
      EXPECT_TRUE(one == unite_shape(shape, threads)) << shape.name << " at " << threads << " threads";
    }
    std::vector<std::uint32_t> own(one.rows.size());
    std::iota(own.begin(), own.end(), 0u);
    EXPECT_EQ(one.found, own) << shape.name;
    if (shape.falls) {
      EXPECT_EQ(one.fault, "must insert rows with increasing timestamps");
      continue;
    }
    EXPECT_EQ(one.fault, "no fault") << shape.name;
    EXPECT_GT(one.rows.size(), 1000u) << shape.name;
  }
}

}  // namespace displaced_table_test
}  // namespace sarvik
