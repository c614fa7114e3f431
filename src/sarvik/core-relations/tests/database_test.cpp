// The database: declaring tables, counters and external functions, merges
// that stage into other tables, rebuilds, cached indexes answering
// constraints, copies, and an e-graph-like workload giving the same tables
// at 1 and at 15 threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/core-relations/pool.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace database_test {

std::vector<Value> vals(std::initializer_list<std::uint32_t> xs) {
  std::vector<Value> out;
  for (std::uint32_t x : xs) out.push_back(Value(x));
  return out;
}

std::string fault_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const corvane::InternalError& e) {
    return e.what();
  }
  return "no fault";
}

std::shared_ptr<const MergeFn> keep_old() {
  return std::make_shared<const MergeFn>(
      [](ExecutionState&, std::span<const Value>, std::span<const Value>, std::vector<Value>&) { return false; });
}

// On a key conflict the two outputs (last column) are united in `uf` at the
// staged row's timestamp; the row keeps the smaller output.
std::shared_ptr<const MergeFn> union_outputs(TableId uf) {
  return std::make_shared<const MergeFn>(
      [uf](ExecutionState& state, std::span<const Value> cur, std::span<const Value> staged, std::vector<Value>& out) {
        Value a = cur.back();
        Value b = staged.back();
        if (a == b) return false;
        state.stage_insert(uf, vals({a.raw(), b.raw(), staged[staged.size() - 2].raw()}));
        if (a < b) return false;
        out.assign(staged.begin(), staged.end());
        return true;
      });
}

TableId add_function(Database& db, std::size_t n_keys, std::shared_ptr<const MergeFn> merge,
                     std::vector<TableId> writes = {}) {
  // Keys, then the timestamp, then the output.
  std::vector<ColumnId> rebuild;
  for (std::size_t i = 0; i < n_keys; ++i) rebuild.push_back(ColumnId::from_usize(i));
  rebuild.push_back(ColumnId::from_usize(n_keys + 1));
  return db.add_table(std::make_unique<SortedWritesTable>(n_keys, n_keys + 2, ColumnId::from_usize(n_keys), rebuild,
                                                          std::move(merge)),
                      std::nullopt, {}, writes);
}

struct Named : ExternalFunction {
  explicit Named(std::uint32_t v) : value(v) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Named>(value); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value>) override { return Value(value); }
  std::uint32_t value;
};

TEST(Database, CountersAndExternalFunctions) {
  Database db;
  CounterId c = db.add_counter();
  EXPECT_EQ(db.counters().inc(c), 0u);
  EXPECT_EQ(db.counters().read(c), 1u);
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(db.add_external_function(std::make_unique<Named>(i)), ExternalFunctionId(i));
  db.free_external_function(ExternalFunctionId(3));
  db.free_external_function(ExternalFunctionId(5));
  db.free_external_function(ExternalFunctionId(9));  // held nothing
  EXPECT_EQ(db.add_external_function(std::make_unique<Named>(50)), ExternalFunctionId(5));
  EXPECT_EQ(db.add_external_function(std::make_unique<Named>(30)), ExternalFunctionId(3));
  EXPECT_EQ(db.add_external_function(std::make_unique<Named>(10)), ExternalFunctionId(10));
  ExecutionState state(db);
  EXPECT_EQ(db.external_function(ExternalFunctionId(5)).invoke(state, {}), Value(50));
  Database copy(db);
  EXPECT_EQ(copy.counters().read(c), 1u);
  EXPECT_EQ(copy.external_function(ExternalFunctionId(3)).invoke(state, {}), Value(30));
  EXPECT_EQ(fault_of([&] { db.get_table(TableId(0)); }), "must access a table that has been declared in this database");
  EXPECT_EQ(fault_of([&] { db.estimate_size(TableId(0), std::nullopt); }), "table must be declared in the current database");
}

// A function that keeps a count of its calls, shared or cloned as it says.
struct Counting : ExternalFunction {
  explicit Counting(bool share) : share(share) {}
  std::unique_ptr<ExternalFunction> clone() const override {
    auto copy = std::make_unique<Counting>(share);
    copy->calls = calls;
    return copy;
  }
  bool shareable() const override { return share; }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value>) override { return Value(++calls); }
  bool share;
  std::uint32_t calls = 0;
};

// A copy of the database shares a shareable function, so calls through
// either reach one object, clones any other, and keeps its functions when
// the original frees its own.
TEST(Database, CopiesShareOnlyShareableFunctions) {
  Database db;
  const ExternalFunctionId shared = db.add_external_function(std::make_unique<Counting>(true));
  const ExternalFunctionId cloned = db.add_external_function(std::make_unique<Counting>(false));
  ExecutionState state(db);
  EXPECT_EQ(db.external_function(shared).invoke(state, {}), Value(1));
  EXPECT_EQ(db.external_function(cloned).invoke(state, {}), Value(1));
  Database copy(db);
  EXPECT_EQ(&copy.external_function(shared), &db.external_function(shared));
  EXPECT_NE(&copy.external_function(cloned), &db.external_function(cloned));
  EXPECT_EQ(copy.external_function(cloned).invoke(state, {}), Value(2));
  EXPECT_EQ(db.external_function(cloned).invoke(state, {}), Value(2));
  db.free_external_function(shared);
  db.free_external_function(cloned);
  EXPECT_EQ(copy.external_function(shared).invoke(state, {}), Value(2));
  EXPECT_EQ(copy.external_function(cloned).invoke(state, {}), Value(3));
  EXPECT_EQ(fault_of([&] { db.external_function(shared); }), "ExternalFunctionId(0) holds no function");
}

TEST(Database, MergesFollowStagedWritesIntoOtherTables) {
  Database db;
  EXPECT_FALSE(db.merge_all());
  TableId uf = db.add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
  TableId f = add_function(db, 1, union_outputs(uf), {uf});
  {
    ExecutionState state(db);
    state.stage_insert(f, vals({1, 0, 10}));
    state.stage_insert(f, vals({1, 0, 20}));  // conflicts: unites 10 and 20
    EXPECT_TRUE(state.changed());
    ExecutionState clone = state.clone();
    EXPECT_FALSE(clone.changed());
    clone.trigger_early_stop();
    EXPECT_TRUE(state.should_stop());
  }
  EXPECT_TRUE(db.merge_all());
  EXPECT_EQ(db.get_table(uf)->lookup(vals({20}), ColumnId(1)), Value(10));
  EXPECT_EQ(db.total_size_estimate(), 2u);
  EXPECT_EQ(db.estimate_size(f, std::nullopt), 1u);
  EXPECT_FALSE(db.merge_all());

  // A merge that stages, even without changing its own table, is a change.
  {
    ExecutionState state(db);
    state.stage_insert(f, vals({1, 1, 30}));
  }
  EXPECT_TRUE(db.merge_all());
  EXPECT_EQ(db.get_table(f)->lookup(vals({1}), ColumnId(2)), Value(10));

  // A copy shares the pending list.
  Database copy(db);
  {
    ExecutionState state(db);
    state.stage_insert(f, vals({2, 2, 40}));
  }
  EXPECT_EQ(copy.pending().drain().size(), 1u);

  // A state marks a table once per drain, and again after one.
  {
    ExecutionState kept(db);
    kept.stage_insert(f, vals({5, 2, 50}));
    kept.stage_insert(f, vals({6, 2, 60}));
    EXPECT_EQ(db.pending().drain().size(), 1u);
    EXPECT_TRUE(db.pending().drain().empty());
    kept.stage_insert(f, vals({7, 2, 70}));
    EXPECT_EQ(db.pending().drain().size(), 1u);
    kept.stage_insert(f, vals({8, 2, 80}));
  }
  EXPECT_TRUE(db.merge_all());
  EXPECT_EQ(db.get_table(f)->len(), 6u);
}

TEST(Database, ConstrainedSubsetUsesCachedIndexes) {
  Database db;
  TableId uf = db.add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
  TableId f = add_function(db, 2, keep_old());
  {
    ExecutionState state(db);
    for (std::uint32_t i = 0; i < 50; ++i) state.stage_insert(f, vals({i, i % 5, 0, i % 7}));
    state.stage_insert(uf, vals({1, 2, 0}));
  }
  db.merge_all();
  const std::vector<ScanConstraint> cs = {ScanConstraint::gt_const(ColumnId(3), Value(2)),
                                          ScanConstraint::eq_const(ColumnId(1), Value(3)),
                                          ScanConstraint::eq(ColumnId(0), ColumnId(1)),
                                          ScanConstraint::eq_const(ColumnId(3), Value(99))};
  AtomConstraints got = db.constrained_subset(f, cs);
  EXPECT_EQ(got.fast, (std::vector<ScanConstraint>{cs[1], cs[3]}));
  EXPECT_EQ(got.slow, (std::vector<ScanConstraint>{cs[0], cs[2]}));
  EXPECT_TRUE(got.subset.empty());
  AtomConstraints three = db.constrained_subset(f, {cs[1]});
  EXPECT_EQ(three.subset.size(), 10u);
  EXPECT_EQ(db.estimate_size(f, cs[1]), 10u);
  // Column 1 of the union-find table is never answered from a cache.
  AtomConstraints reps = db.constrained_subset(uf, {ScanConstraint::eq_const(ColumnId(1), Value(1))});
  EXPECT_EQ(reps.slow.size(), 1u);
  // The cached index follows the table after a merge.
  {
    ExecutionState state(db);
    state.stage_insert(f, vals({100, 3, 0, 0}));
  }
  db.merge_all();
  EXPECT_EQ(db.constrained_subset(f, {cs[1]}).subset.size(), 11u);
  std::shared_ptr<CachedValueIndex> held = db.get_table_info(f).value_index(ColumnId(1));
  EXPECT_EQ(fault_of([&] { db.merge_all(); }), "a cached index is still held outside its cache");
}

// A constant every row of the table holds (a term encoding's "not
// subsumed") leaves the atom's rows the range they were, stale rows and
// all, so that joins read the table's shared indexes; once another value
// appears, the rows under the constant are listed again.
TEST(Database, ConstrainedSubsetOfAValueEveryRowHolds) {
  Database db;
  TableId f = add_function(db, 1, keep_old());
  {
    ExecutionState state(db);
    for (std::uint32_t i = 0; i < 40; ++i) state.stage_insert(f, vals({i, 0, 7}));
  }
  db.merge_all();
  {
    ExecutionState state(db);
    for (std::uint32_t i = 0; i < 40; i += 3) state.stage_remove(f, vals({i}));
  }
  db.merge_all();
  const Table& table = db.get_table(f).table();
  const std::size_t live = table.len();
  ASSERT_LT(live, 40u);
  struct Case {
    std::uint32_t value;
    bool whole_range;
    std::size_t live_rows;
  };
  auto check = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.value);
      const ScanConstraint out = ScanConstraint::eq_const(ColumnId(2), Value(c.value));
      AtomConstraints got = db.constrained_subset(f, {out});
      EXPECT_EQ(got.fast, std::vector<ScanConstraint>{out});
      const Subset all = table.all();
      EXPECT_EQ(got.subset.is_dense() && got.subset.range() == all.range(), c.whole_range);
      const Subset rows = table.keep_live(got.subset);
      EXPECT_EQ(rows.size(), c.live_rows);
      EXPECT_EQ(rows.size(), db.estimate_size(f, out));
      rows.as_view().for_each_from(0, rows.size(), [&](RowId row) { EXPECT_TRUE(table.row_passes(row, {&out, 1})); });
    }
  };
  check({{7, true, live}, {8, false, 0}});
  {
    ExecutionState state(db);
    state.stage_insert(f, vals({100, 0, 8}));
  }
  db.merge_all();
  check({{7, false, live}, {8, false, 1}});
}

// Every live row of the table, sorted, flattened.
std::vector<std::uint32_t> rows_of(const Database& db, TableId t) {
  const WrappedTable& table = db.get_table(t);
  IdTaggedRowBuffer rows = table.scan(table->all().as_view());
  std::vector<std::vector<std::uint32_t>> sorted;
  rows.for_each([&](std::span<const Value> row, RowId) {
    sorted.emplace_back();
    for (Value v : row) sorted.back().push_back(v.raw());
  });
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint32_t> flat;
  for (const auto& row : sorted) flat.insert(flat.end(), row.begin(), row.end());
  return flat;
}

void stage(Database& db, TableId t, std::vector<Value> row) {
  ExecutionState state(db);
  state.stage_insert(t, row);
}

// A union staged into the union-find table and merged in.
void unite(Database& db, TableId uf, std::vector<Value> row) {
  stage(db, uf, std::move(row));
  db.merge_all();
}

// Rebuild passes, stamped 2, 3, ..., until one changes nothing (at most
// eight).
void rebuild_until_settled(Database& db, TableId uf, std::span<const TableId> tables) {
  for (std::uint32_t pass = 2; db.apply_rebuild(uf, tables, Value(pass)) && pass < 10; ++pass) {
  }
}

// The storage a dropped database hands back to the dropping thread's pools
// is freed with it (only a small database's few temporaries stay): kept
// there, a program's tables stayed resident for the life of the thread,
// under every later database's figures.
TEST(Database, ADroppedDatabaseLeavesNothingInTheCallersPools) {
  with_pool_set().clear();
  {
    Database db;
    TableId uf = db.add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
    TableId f = add_function(db, 1, union_outputs(uf), {uf});
    {
      ExecutionState state(db);
      for (std::uint32_t i = 0; i < 100000; ++i) state.stage_insert(f, vals({i, 0, 1000000 + i}));
    }
    EXPECT_TRUE(db.merge_all());
    {
      // A snapshot shares the tables, so its drop frees none of them.
      Database copy(db);
    }
    EXPECT_EQ(db.get_table(f)->len(), 100000u);
  }
  EXPECT_EQ(with_pool_set().total_bytes(), 0u);
}

// A copy shares its tables with the database it was made from until one of
// the two merges or rebuilds them: neither may then see the other's rows,
// unions or canonicalised ids, across several generations of copies, and
// writes staged before the copy belong to both.
TEST(Database, CopiesKeepTheirOwnTablesWhicheverSideWrites) {
  // Database 0 holds f = {(1 → 10), (2 → 11)}; each step acts on one of
  // the databases 0, 1 (a copy of 0) and 2 (a copy of 1).
  enum class Act { kCopy, kStage, kMerge, kMergeF, kUnite, kRebuild };
  struct Step {
    Act act;
    std::size_t db;
    std::vector<std::uint32_t> row = {};
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::vector<std::uint32_t>> f_rows;  // per database
    std::vector<std::size_t> displaced;              // per database
  };
  const std::vector<std::uint32_t> start = {1, 0, 10, 2, 0, 11};
  const std::vector<Case> cases = {
      {"the copy writes",
       {{Act::kCopy, 0}, {Act::kStage, 1, {3, 1, 12}}, {Act::kMerge, 1}, {Act::kMergeF, 0}},
       {start, {1, 0, 10, 2, 0, 11, 3, 1, 12}},
       {0, 0}},
      {"the original writes",
       {{Act::kCopy, 0}, {Act::kStage, 0, {3, 1, 12}}, {Act::kMerge, 0}, {Act::kMergeF, 1}},
       {{1, 0, 10, 2, 0, 11, 3, 1, 12}, start},
       {0, 0}},
      {"staged before the copy",
       {{Act::kStage, 0, {3, 1, 12}}, {Act::kCopy, 0}, {Act::kMergeF, 1}, {Act::kMergeF, 0}},
       {{1, 0, 10, 2, 0, 11, 3, 1, 12}, {1, 0, 10, 2, 0, 11, 3, 1, 12}},
       {0, 0}},
      {"the copy unites and rebuilds",
       {{Act::kCopy, 0}, {Act::kUnite, 1, {11, 10, 1}}, {Act::kRebuild, 1}},
       {start, {1, 0, 10, 2, 2, 10}},
       {0, 1}},
      {"the original unites and rebuilds",
       {{Act::kCopy, 0}, {Act::kUnite, 0, {11, 10, 1}}, {Act::kRebuild, 0}, {Act::kStage, 1, {3, 1, 11}},
        {Act::kRebuild, 1}},
       {{1, 0, 10, 2, 2, 10}, {1, 0, 10, 2, 0, 11, 3, 1, 11}},
       {1, 0}},
      {"three generations, the newest writes",
       {{Act::kCopy, 0}, {Act::kCopy, 1}, {Act::kUnite, 2, {11, 10, 1}}, {Act::kStage, 2, {4, 1, 13}},
        {Act::kRebuild, 2}, {Act::kStage, 1, {5, 1, 14}}, {Act::kMerge, 1}},
       {start, {1, 0, 10, 2, 0, 11, 5, 1, 14}, {1, 0, 10, 2, 2, 10, 4, 1, 13}},
       {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Database>> dbs;
    dbs.push_back(std::make_unique<Database>());
    Database& first = *dbs[0];
    TableId uf = first.add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
    TableId f = add_function(first, 1, union_outputs(uf), {uf});
    const TableId fs[] = {f};
    stage(first, f, vals({1, 0, 10}));
    stage(first, f, vals({2, 0, 11}));
    first.merge_all();
    first.apply_rebuild(uf, fs, Value(1));
    for (const Step& step : c.steps) {
      Database& db = *dbs[step.db];
      std::vector<Value> row;
      for (std::uint32_t v : step.row) row.push_back(Value(v));
      switch (step.act) {
        case Act::kCopy: dbs.push_back(std::make_unique<Database>(db)); break;
        case Act::kStage: stage(db, f, row); break;
        case Act::kMerge: db.merge_all(); break;
        // The pending list is shared, so the first merge_all would drain
        // the mark both sides need.
        case Act::kMergeF: db.merge_table(f); break;
        case Act::kUnite: unite(db, uf, row); break;
        case Act::kRebuild: rebuild_until_settled(db, uf, fs); break;
      }
    }
    ASSERT_EQ(dbs.size(), c.f_rows.size());
    for (std::size_t d = 0; d < dbs.size(); ++d) {
      SCOPED_TRACE(d);
      EXPECT_EQ(rows_of(*dbs[d], f), c.f_rows[d]);
      EXPECT_EQ(dbs[d]->get_table(uf)->len(), c.displaced[d]);
    }
  }
}

// merge_all refreshes the counts and cached indexes of what moved and
// keeps the others': after every step, in every database, the size
// estimate is the rows of all tables and each cached index answers as the
// table itself does. Function f unites its conflicting outputs; g keeps
// the old row. Each step acts on the newest database.
TEST(Database, MergeAllKeepsCountsAndIndexesOfEveryTableTrue) {
  enum class Act { kStageF, kStageG, kMerge, kUnite, kRebuild, kCopy };
  struct Step {
    Act act;
    std::vector<std::uint32_t> row = {};
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      // g's index, read before, stays right while only f merges.
      {"one table of two merges",
       {{Act::kStageF, {3, 1, 12}}, {Act::kMerge}, {Act::kStageF, {4, 2, 12}}, {Act::kMerge}}},
      // The same key again unites 12 and 10: the union-find table grows
      // and f's row changes.
      {"a conflict unites", {{Act::kStageF, {1, 1, 12}}, {Act::kMerge}}},
      // The rebuild rewrites outputs of both tables.
      {"a rebuild moves outputs",
       {{Act::kStageG, {5, 1, 11}}, {Act::kMerge}, {Act::kUnite, {11, 10, 1}}, {Act::kRebuild}}},
      // The copy writes a table it shares with the original, which keeps
      // its rows, count and indexes.
      {"a copy writes a shared table", {{Act::kCopy}, {Act::kStageG, {6, 1, 20}}, {Act::kMerge}}},
      {"a copy rebuilds",
       {{Act::kCopy}, {Act::kUnite, {11, 10, 1}}, {Act::kRebuild}, {Act::kStageF, {7, 3, 10}}, {Act::kMerge}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Database>> dbs;
    dbs.push_back(std::make_unique<Database>());
    TableId uf = dbs[0]->add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
    TableId f = add_function(*dbs[0], 1, union_outputs(uf), {uf});
    TableId g = add_function(*dbs[0], 1, keep_old());
    const TableId fg[] = {f, g};
    stage(*dbs[0], f, vals({1, 0, 10}));
    stage(*dbs[0], f, vals({2, 0, 11}));
    stage(*dbs[0], g, vals({1, 0, 11}));
    dbs[0]->merge_all();
    auto check = [&](std::size_t step) {
      SCOPED_TRACE(step);
      for (std::size_t d = 0; d < dbs.size(); ++d) {
        SCOPED_TRACE(d);
        Database& db = *dbs[d];
        std::size_t rows = 0;
        for (TableId t : {uf, f, g}) rows += db.get_table(t)->len();
        EXPECT_EQ(db.total_size_estimate(), rows);
        for (TableId t : fg) {
          for (std::uint32_t v : {10u, 11u, 12u, 20u}) {
            const ScanConstraint out = ScanConstraint::eq_const(ColumnId(2), Value(v));
            const Table& table = db.get_table(t).table();
            const Subset cached = table.keep_live(db.constrained_subset(t, {out}).subset);
            EXPECT_EQ(cached.size(), db.estimate_size(t, out)) << t << " output " << v;
          }
        }
      }
    };
    check(0);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      Database& db = *dbs.back();
      std::vector<Value> row;
      for (std::uint32_t v : step.row) row.push_back(Value(v));
      switch (step.act) {
        case Act::kStageF: stage(db, f, row); break;
        case Act::kStageG: stage(db, g, row); break;
        case Act::kMerge: db.merge_all(); break;
        case Act::kUnite: unite(db, uf, row); break;
        case Act::kRebuild: rebuild_until_settled(db, uf, fg); break;
        case Act::kCopy: dbs.push_back(std::make_unique<Database>(db)); break;
      }
      if (step.act != Act::kStageF && step.act != Act::kStageG) check(i + 1);
    }
  }
}

// An e-graph-like workload: `tables` function tables whose conflicts unite
// outputs in the union-find table, rows staged from pool tasks (with
// `direct_unions`, unions too, as rewrites stage them, so that the
// union-find table is pending beside the function tables and merges while
// their merges stage more unions into it), then rebuild passes until
// nothing changes. Every table's rows in store order.
std::vector<std::vector<std::uint32_t>> workload(std::size_t threads, std::size_t tables = 5,
                                                 bool direct_unions = false) {
  ScopedThreadCount count(threads);
  const std::uint32_t n = static_cast<std::uint32_t>(corvane::testing::stress_size(60000, 40000));
  Database db;
  TableId uf = db.add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
  std::vector<TableId> fs;
  for (std::size_t i = 0; i < tables; ++i) fs.push_back(add_function(db, 1 + i % 2, union_outputs(uf), {uf}));
  CounterId ids = db.add_counter();
  for (std::uint32_t round = 0; round < 3; ++round) {
    ExecutionState root(db);
    parallel_for(n, [&](std::size_t begin, std::size_t end) {
      ExecutionState state = root.clone();
      for (std::size_t i = begin; i < end; ++i) {
        TableId f = fs[i % fs.size()];
        std::uint32_t k = static_cast<std::uint32_t>((i * 2654435761u + round) % (n / 3));
        // Fresh outputs drawn from a counter would depend on scheduling;
        // outputs here follow the row.
        std::uint32_t out = static_cast<std::uint32_t>((i * 7 + i / 1000) % n);
        if (db.get_table_info(f).spec.n_keys == 1) {
          state.stage_insert(f, vals({k, round * 100, out}));
        } else {
          state.stage_insert(f, vals({k, k % 11, round * 100, out}));
        }
        if (direct_unions && i % 5 == 0) state.stage_insert(uf, vals({out, (out * 31 + round) % n, round * 100}));
      }
      state.inc_counter(ids);
    });
    db.merge_all();
    for (std::uint32_t pass = 0; pass < 20; ++pass) {
      if (!db.apply_rebuild(uf, fs, Value(round * 100 + pass + 1))) break;
    }
  }
  std::vector<std::vector<std::uint32_t>> out;
  for (std::size_t t = 0; t <= fs.size(); ++t) {
    IdTaggedRowBuffer rows = db.get_table(TableId::from_usize(t)).scan(db.get_table(TableId::from_usize(t))->all().as_view());
    std::vector<std::uint32_t> flat;
    for (Value v : rows.buffer().raw()) flat.push_back(v.raw());
    out.push_back(std::move(flat));
  }
  return out;
}

TEST(Database, WorkloadGivesTheSameTablesAtOneAndFifteenThreads) {
  // Five tables merge level by level; one merges after the union-find
  // table in order; with unions staged directly, the union-find table
  // merges on the pool beside the function tables, in both forms.
  struct Case {
    std::size_t tables;
    bool direct_unions;
  };
  for (const Case c : {Case{5, false}, Case{5, true}, Case{1, true}}) {
    SCOPED_TRACE(testing::Message() << c.tables << " tables, direct unions " << c.direct_unions);
    auto one = workload(1, c.tables, c.direct_unions);
    auto fifteen = workload(15, c.tables, c.direct_unions);
    ASSERT_EQ(one.size(), fifteen.size());
    EXPECT_GT(one[0].size(), 100u);  // unions happened
    for (std::size_t t = 0; t < one.size(); ++t) EXPECT_TRUE(one[t] == fifteen[t]) << "table " << t;
  }
}

}  // namespace database_test
}  // namespace sarvik
