// The action interpreter over one fixture: a function table f (one key, one
// value) holding 8 -> 42, an empty function table g, the union-find table,
// a counter at 10, and two external functions, `half` (x / 2 for even x,
// nothing for odd x) and a call counter. Each case runs a program over a
// small batch and checks the bound columns, the live rows, the rows staged
// and the counter.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/action/lookup_memo.h"
#include "sarvik/core-relations/action/mask.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "support/tests/fault_text.h"

namespace sarvik {
namespace action_test {

using corvane::testing::fault_of;
using Rows = std::vector<std::vector<std::uint32_t>>;
using Column = std::vector<std::uint32_t>;

constexpr std::uint32_t kStale = 0xFFFFFFFF;

QueryEntry var(std::uint32_t v) { return QueryEntry::var(Variable(v)); }
QueryEntry cst(std::uint32_t v) { return QueryEntry::constant(Value(v)); }

// Records each call's arguments; answers x / 2 for even x.
struct Half : ExternalFunction {
  explicit Half(std::shared_ptr<Rows> calls) : calls(std::move(calls)) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Half>(calls); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value> args) override {
    calls->push_back({});
    for (Value v : args) calls->back().push_back(v.raw());
    if (args.empty() || args[0].raw() % 2 != 0) return std::nullopt;
    return Value(args[0].raw() / 2);
  }
  std::shared_ptr<Rows> calls;
};

// Answers 100, 101, ... in call order.
struct CallCounter : ExternalFunction {
  explicit CallCounter(std::shared_ptr<std::uint32_t> n) : n(std::move(n)) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<CallCounter>(n); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value>) override { return Value(100 + (*n)++); }
  std::shared_ptr<std::uint32_t> n;
};

struct Fixture {
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  Fixture() {
    uf = db.add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
    f = add_function("f");
    g = add_function("g");
    counter = db.add_counter();
    db.counters().set_for_testing(counter, 10);
    half = db.add_external_function(std::make_unique<Half>(half_calls));
    calls = db.add_external_function(std::make_unique<CallCounter>(call_count));
    {
      ExecutionState s(db);
      const Value row[2] = {Value(8), Value(42)};
      s.stage_insert(f, row);
    }
    db.merge_all();
  }

  // Puts a row into the table, merged.
  void put(TableId t, const Column& row) {
    {
      ExecutionState s(db);
      std::vector<Value> values;
      for (std::uint32_t v : row) values.push_back(Value(v));
      s.stage_insert(t, values);
    }
    db.merge_all();
  }

  TableId add_function(std::string name) {
    // Records every key conflict of a merge as (current, staged) and keeps
    // the current row.
    auto merge = std::make_shared<const MergeFn>(
        [this](ExecutionState&, std::span<const Value> cur, std::span<const Value> staged, std::vector<Value>&) {
          conflicts.push_back({cur[0].raw(), cur[1].raw(), staged[1].raw()});
          return false;
        });
    return db.add_table(std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, merge),
                        std::move(name), {}, {});
  }

  // The rows of a table, sorted, after the staged writes are merged (the
  // merge publishes rows by hash shard, not in staging order).
  Rows rows_of(TableId t) {
    db.merge_all();
    Rows out;
    const WrappedTable& table = db.get_table(t);
    const Subset all = table->all();
    IdTaggedRowBuffer buf = table.scan(all.as_view());
    for (std::size_t i = 0; i < buf.size(); ++i) {
      Column row;
      for (Value v : buf.get_row(RowId::from_usize(i)).first) row.push_back(v.raw());
      out.push_back(row);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  struct Batch {
    Bindings bindings;
    Mask mask{0};
    std::size_t live = 0;
  };

  // Binds variable i to columns[i], kills the `dead` rows and runs the
  // program as the action runner does: instruction by instruction while a
  // row is live.
  Batch run(ExecutionState& state, const std::vector<Column>& columns, const std::vector<Instr>& program,
            std::vector<std::size_t> dead = {}) {
    Batch b;
    for (std::size_t v = 0; v < columns.size(); ++v) {
      std::vector<Value> col;
      for (std::uint32_t x : columns[v]) col.push_back(Value(x));
      b.bindings.insert(Variable::from_usize(v), col);
    }
    b.mask = Mask(columns.empty() ? 1 : columns[0].size());
    for (std::size_t d : dead) b.mask.kill(d);
    state.start_program();
    for (const Instr& instr : program) {
      if (b.mask.is_empty()) return b;
      state.run_instr(instr, b.mask, b.bindings);
    }
    b.live = b.mask.count_live();
    return b;
  }

  static Column column(const Batch& b, std::uint32_t v) {
    Column out;
    for (Value x : b.bindings.column(Variable(v))) out.push_back(x.raw());
    return out;
  }
  static Column live_rows(const Batch& b) {
    Column out;
    b.mask.for_each_live([&](std::size_t i) { out.push_back(static_cast<std::uint32_t>(i)); });
    return out;
  }

  Database db;
  TableId uf, f, g;
  CounterId counter;
  ExternalFunctionId half, calls;
  std::shared_ptr<Rows> half_calls = std::make_shared<Rows>();
  std::shared_ptr<std::uint32_t> call_count = std::make_shared<std::uint32_t>(0);
  Rows conflicts;
};

Instr lookup_or_insert(TableId t, std::vector<QueryEntry> key, std::vector<WriteVal> defaults, std::uint32_t dst) {
  return Instr{Instr::LookupOrInsert{t, std::move(key), std::move(defaults), ColumnId(1), Variable(dst)}};
}

TEST(Actions, InstructionsOverOneBatch) {
  Fixture fx;
  auto [f, half, calls, counter] = std::tie(fx.f, fx.half, fx.calls, fx.counter);
  struct Case {
    const char* what;
    std::vector<Column> columns;  // variables 0, 1, ...
    std::vector<Instr> program;
    std::vector<std::size_t> dead;
    std::uint32_t out_var;  // checked when `out` is not empty
    Column out;
    Column live;
    Rows half_calls;
  };
  const Instr::Lookup lookup_f{f, {var(0)}, ColumnId(1), Variable(5)};
  const Case cases[] = {
      {"lookup drops misses", {{7, 8, 9}}, {Instr{lookup_f}}, {}, 5, {kStale, 42, kStale}, {1}, {}},
      {"lookup leaves dead rows stale", {{8, 8, 8}}, {Instr{lookup_f}}, {0}, 5, {kStale, 42, 42}, {1, 2}, {}},
      {"lookup with a constant default",
       {{7, 8, 9}},
       {Instr{Instr::LookupWithDefault{f, {var(0)}, ColumnId(1), cst(5), Variable(5)}}},
       {},
       5,
       {5, 42, 5},
       {0, 1, 2},
       {}},
      {"lookup with a per-row default, a dead row stale",
       {{7, 8, 9, 7}, {10, 11, 12, 13}},
       {Instr{Instr::LookupWithDefault{f, {var(0)}, ColumnId(1), var(1), Variable(5)}}},
       {3},
       5,
       {10, 42, 12, kStale},
       {0, 1, 2},
       {}},
      {"lookup falls back to half for misses only",
       {{6, 8, 9}},
       {Instr{Instr::LookupWithFallback{f, {var(0)}, half, {var(0)}, ColumnId(1), Variable(5)}}},
       {},
       5,
       {3, 42, kStale},
       {0, 1},
       {{6}, {9}}},
      {"external call kills rows without an answer",
       {{4, 5, 6, 8}},
       {Instr{Instr::CallExternal{half, {var(0)}, Variable(5)}}},
       {3},
       5,
       {2, kStale, 3, kStale},
       {0, 2},
       {{4}, {5}, {6}}},
      {"the second function answers where the first did not",
       {{4, 5, 7}},
       {Instr{Instr::CallExternalWithFallback{half, {var(0)}, calls, {var(0)}, Variable(5)}}},
       {},
       5,
       {2, 100, 101},
       {0, 1, 2},
       {{4}, {5}, {7}}},
      {"no operands call with an empty row",
       {{1, 2}},
       {Instr{Instr::CallExternal{half, {}, Variable(5)}}},
       {},
       0,
       {},
       {},
       {{}, {}}},
      {"read counter fills dead rows too",
       {{1, 2, 3}},
       {Instr{Instr::ReadCounter{counter, Variable(5)}}},
       {1},
       5,
       {10, 10, 10},
       {0, 2},
       {}},
      {"assert eq on columns", {{1, 2, 3}, {1, 5, 3}}, {Instr{Instr::AssertEq{var(0), var(1)}}}, {}, 0, {}, {0, 2}, {}},
      {"assert ne on a column and a constant",
       {{1, 2, 3}},
       {Instr{Instr::AssertNe{var(0), cst(2)}}},
       {},
       0,
       {},
       {0, 2},
       {}},
      {"assert eq of equal constants", {{1, 2}}, {Instr{Instr::AssertEq{cst(4), cst(4)}}}, {}, 0, {}, {0, 1}, {}},
      {"assert eq of different constants stops the program",
       {{1, 2}},
       {Instr{Instr::AssertEq{cst(4), cst(5)}}, Instr{Instr::CallExternal{half, {var(0)}, Variable(5)}}},
       {},
       0,
       {},
       {},
       {}},
      {"assert ne of equal constants", {{1, 2}}, {Instr{Instr::AssertNe{cst(4), cst(4)}}}, {}, 0, {}, {}, {}},
      {"any ne keeps rows with a differing pair",
       {{1, 2, 3}, {1, 5, 3}},
       {Instr{Instr::AssertAnyNe{{var(0), var(1)}, 1}}},
       {},
       0,
       {},
       {1},
       {}},
      {"any ne over two pairs",
       {{1, 2, 3}, {1, 5, 3}, {7, 7, 8}, {7, 7, 9}},
       {Instr{Instr::AssertAnyNe{{var(0), var(2), var(1), var(3)}, 2}}},
       {},
       0,
       {},
       {1, 2},
       {}},
      {"any ne without a pair kills every row", {{1, 2}}, {Instr{Instr::AssertAnyNe{{}, 0}}}, {}, 0, {}, {}, {}},
      {"any ne with the divider at the end", {{1, 2}}, {Instr{Instr::AssertAnyNe{{var(0)}, 1}}}, {}, 0, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx.half_calls->clear();
    *fx.call_count = 0;
    ExecutionState state(fx.db);
    Fixture::Batch b = fx.run(state, c.columns, c.program, c.dead);
    if (!c.out.empty()) {
      EXPECT_EQ(Fixture::column(b, c.out_var), c.out);
    }
    EXPECT_EQ(Fixture::live_rows(b), c.live);
    EXPECT_EQ(*fx.half_calls, c.half_calls);
    EXPECT_EQ(state.read_counter(counter), 10u);
    EXPECT_FALSE(state.changed());
  }
}

TEST(Actions, LookupOrInsertCreatesOneRowPerKeyAndState) {
  Fixture fx;
  auto [db, g, counter] = std::tie(fx.db, fx.g, fx.counter);
  auto column = Fixture::column;
  auto live_rows = Fixture::live_rows;
  using Batch = Fixture::Batch;
  ExecutionState state(db);
  const Instr program[] = {lookup_or_insert(g, {var(0)}, {WriteVal::inc_counter(counter)}, 5)};
  Batch b = fx.run(state, {{7, 7, 8}}, {program[0]});
  EXPECT_EQ(column(b, 5), (Column{10, 10, 11}));
  EXPECT_EQ(live_rows(b), (Column{0, 1, 2}));
  EXPECT_EQ(db.counters().read(counter), 12u);
  EXPECT_TRUE(state.changed());

  // A later batch of the same state finds the rows it created.
  Batch again = fx.run(state, {{8, 7}}, {program[0]});
  EXPECT_EQ(column(again, 5), (Column{11, 10}));
  EXPECT_EQ(db.counters().read(counter), 12u);
  EXPECT_EQ(state.pending_row_count(), 2u);

  // A clone starts without them and creates 7 again.
  ExecutionState copy = state.clone();
  EXPECT_FALSE(copy.changed());
  Batch cloned = fx.run(copy, {{7}}, {program[0]});
  EXPECT_EQ(column(cloned, 5), (Column{12}));
  // The source state's rows reach the table first.
  { ExecutionState flush = std::move(state); }
  { ExecutionState flush = std::move(copy); }
  EXPECT_EQ(fx.rows_of(g), (Rows{{7, 10}, {8, 11}}));
  EXPECT_EQ(fx.conflicts, (Rows{{7, 10, 12}}));
}

// Rows created one at a time (the predict operations reserve no room) and
// a batch's among them, over many growths of the state's created values:
// every key keeps the row first created for it.
TEST(Actions, CreatedRowsSurviveTheirStorageGrowing) {
  Fixture fx;
  auto [db, g, counter] = std::tie(fx.db, fx.g, fx.counter);
  auto column = Fixture::column;
  constexpr std::uint32_t kKeys = 1000;
  ExecutionState state(db);
  const MergeVal d = MergeVal::counter(counter);
  for (std::uint32_t k = 0; k < kKeys; k += 2) {
    const Value key[1] = {Value(100 + k)};
    ASSERT_EQ(state.predict_col(g, key, d, ColumnId(1)), Value(10 + k / 2));
  }
  // The first odd keys from a batch, which reserves room for its rows at
  // once; the others one at a time again.
  Column odd;
  Column drawn;
  for (std::uint32_t k = 1; k < 200; k += 2) {
    odd.push_back(100 + k);
    drawn.push_back(10 + kKeys / 2 + k / 2);
  }
  Fixture::Batch b = fx.run(state, {odd}, {lookup_or_insert(g, {var(0)}, {WriteVal::inc_counter(counter)}, 5)});
  EXPECT_EQ(column(b, 5), drawn);
  for (std::uint32_t k = 201; k < kKeys; k += 2) {
    const Value key[1] = {Value(100 + k)};
    ASSERT_EQ(state.predict_col(g, key, d, ColumnId(1)), Value(10 + kKeys / 2 + k / 2));
  }
  for (std::uint32_t k = 0; k < kKeys; ++k) {
    const Value key[1] = {Value(100 + k)};
    const Value want = k % 2 == 0 ? Value(10 + k / 2) : Value(10 + kKeys / 2 + k / 2);
    ASSERT_EQ(*state.predict_row(g, key, std::span<const MergeVal>(&d, 1)), (std::vector<Value>{key[0], want}));
  }
  EXPECT_EQ(state.pending_row_count(), kKeys);
  EXPECT_EQ(db.counters().read(counter), 10u + kKeys);
}

// Room reserved ahead for the rows a state will make, too little, exact
// or too much, changes nothing: each key keeps the row first made for it,
// a repeated key makes none, the ids are drawn in key order, and a table
// given room but no row is left as it was.
TEST(Actions, CreatedRowsReservedAheadAreMadeAsWithoutRoom) {
  struct Case {
    std::size_t rows;
    std::size_t staged;
    const char* what;
  };
  constexpr std::uint32_t kKeys = 600;
  const Case cases[] = {
      {0, 0, "no room"},
      {10, 10, "room for a few, then growing"},
      {kKeys, kKeys, "room for every key"},
      {3 * kKeys, 3 * kKeys, "room for every lookup and more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    auto [db, f, g, counter] = std::tie(fx.db, fx.f, fx.g, fx.counter);
    const MergeVal d = MergeVal::counter(counter);
    Rows want;
    {
      ExecutionState state(db);
      // Two columns per row of g.
      state.reserve_created_rows(c.rows, 2 * c.rows);
      state.reserve_staged_inserts(g, c.staged);
      state.reserve_staged_inserts(f, c.staged);
      for (std::uint32_t round = 0; round < 2; ++round) {
        for (std::uint32_t k = 0; k < kKeys; ++k) {
          const Value key[1] = {Value(100 + k)};
          ASSERT_EQ(state.predict_unstored_col(g, key, std::span<const MergeVal>(&d, 1), ColumnId(1)), Value(10 + k));
        }
      }
      EXPECT_EQ(state.pending_row_count(), kKeys);
      EXPECT_EQ(db.counters().read(counter), 10u + kKeys);
    }
    for (std::uint32_t k = 0; k < kKeys; ++k) want.push_back({100 + k, 10 + k});
    EXPECT_EQ(fx.rows_of(g), want);
    EXPECT_EQ(fx.rows_of(f), (Rows{{8, 42}}));
    EXPECT_TRUE(fx.conflicts.empty());
  }
}

// An insert on a drawn id writes the rows of the matches whose lookup-or-
// insert drew the id, a row it created: not a key the table held, nor a
// key a match before created, nor a variable no lookup-or-insert bound.
// Every match goes on to the actions after it.
TEST(Actions, InsertIfDrawnWritesTheRowsOfCreatedIds) {
  struct Case {
    const char* what;
    Column keys;
    Variable drawn;
    Rows rows;  // of g
  };
  const Case cases[] = {
      {"created, held and created before", {8, 3, 3, 4}, Variable(5), {{10, 3}, {11, 4}}},
      {"every key held", {8, 8}, Variable(5), {}},
      {"a variable bound to the keys", {8, 3}, Variable(0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    std::optional<ExecutionState> state(std::in_place, fx.db);
    const std::vector<Instr> program = {
        lookup_or_insert(fx.f, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
        Instr{Instr::InsertIfDrawn{fx.g, c.drawn, {var(5), var(0)}}}};
    Fixture::Batch b = fx.run(*state, {c.keys}, program);
    EXPECT_EQ(b.live, c.keys.size());
    state.reset();
    EXPECT_EQ(fx.rows_of(fx.g), c.rows);
  }
}

TEST(Actions, LookupOrInsertDefaults) {
  struct Case {
    const char* what;
    bool on_f;  // else on g
    std::vector<Column> columns;
    std::vector<WriteVal> defaults;
    Column out;
    Rows rows;
    // The fault the lookup raises, when it raises one.
    std::string fault = "";
  };
  const CounterId counter(0);
  const Case cases[] = {
      {"a present key is found and nothing is staged", true, {{8}}, {WriteVal::inc_counter(counter)}, {42}, {{8, 42}}},
      {"a variable default", false, {{1, 2}, {20, 30}}, {WriteVal::query_entry(var(1))}, {20, 30}, {{1, 20}, {2, 30}}},
      {"a constant default", false, {{1}}, {WriteVal::query_entry(cst(9))}, {9}, {{1, 9}}},
      {"a copy of the key", false, {{3}}, {WriteVal::current_val(0)}, {3}, {{3, 3}}},
      {"a copy of a position the row does not have yet",
       false,
       {{3}},
       {WriteVal::current_val(1)},
       {},
       {},
       "a default copies position 1 of a row of 1 values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    ASSERT_EQ(fx.counter, counter);
    const TableId t = c.on_f ? fx.f : fx.g;
    std::optional<ExecutionState> state(std::in_place, fx.db);
    if (!c.fault.empty()) {
      const Instr instr = lookup_or_insert(t, {var(0)}, c.defaults, 5);
      EXPECT_EQ(fault_of([&] { fx.run(*state, c.columns, {instr}); }), c.fault);
      state.reset();
      EXPECT_EQ(fx.rows_of(t), c.rows);
      continue;
    }
    Fixture::Batch b = fx.run(*state, c.columns, {lookup_or_insert(t, {var(0)}, c.defaults, 5)});
    EXPECT_EQ(Fixture::column(b, 5), c.out);
    EXPECT_EQ(state->read_counter(counter), 10u);
    state.reset();
    EXPECT_EQ(fx.rows_of(t), c.rows);
  }
}

TEST(Actions, StagingInstructions) {
  struct Case {
    const char* what;
    std::vector<Column> columns;
    bool on_f;  // else on g
    std::function<Instr(TableId)> instr;
    std::vector<std::size_t> dead;
    Rows rows;
    bool staged = true;
  };
  const Case cases[] = {
      {"insert stages the live rows", {{3, 1, 2}, {30, 10, 20}}, false,
       [](TableId t) { return Instr{Instr::Insert{t, {var(0), var(1)}}}; }, {1}, {{2, 20}, {3, 30}}},
      {"insert if eq on two columns", {{1, 2, 3}, {5, 2, 3}}, false,
       [](TableId t) { return Instr{Instr::InsertIfEq{t, var(0), var(1), {var(0), cst(7)}}}; }, {}, {{2, 7}, {3, 7}}},
      {"insert if eq on a column and a constant", {{1, 2, 3}}, false,
       [](TableId t) { return Instr{Instr::InsertIfEq{t, var(0), cst(3), {var(0), cst(7)}}}; }, {}, {{3, 7}}},
      {"insert if eq of equal constants", {{1, 2}}, false,
       [](TableId t) { return Instr{Instr::InsertIfEq{t, cst(1), cst(1), {var(0), cst(7)}}}; }, {}, {{1, 7}, {2, 7}}},
      {"insert if eq of different constants", {{1, 2}}, false,
       [](TableId t) { return Instr{Instr::InsertIfEq{t, cst(1), cst(2), {var(0), cst(7)}}}; }, {}, {}, false},
      {"insert if ne on two columns", {{1, 2, 3}, {5, 2, 4}}, false,
       [](TableId t) { return Instr{Instr::InsertIfNe{t, var(0), var(1), {var(0), cst(7)}}}; }, {}, {{1, 7}, {3, 7}}},
      {"insert if ne skips dead rows", {{1, 2, 3}, {5, 6, 4}}, false,
       [](TableId t) { return Instr{Instr::InsertIfNe{t, var(0), var(1), {var(0), cst(7)}}}; }, {0}, {{2, 7}, {3, 7}}},
      {"insert if ne of equal constants", {{1, 2}}, false,
       [](TableId t) { return Instr{Instr::InsertIfNe{t, cst(1), cst(1), {var(0), cst(7)}}}; }, {}, {}, false},
      {"remove of a present and an absent key", {{8, 9}}, true,
       [](TableId t) { return Instr{Instr::Remove{t, {var(0)}}}; }, {}, {}},
      {"remove skips dead rows", {{8}}, true, [](TableId t) { return Instr{Instr::Remove{t, {var(0)}}}; }, {0},
       {{8, 42}}, false},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    const TableId t = c.on_f ? fx.f : fx.g;
    std::optional<ExecutionState> state(std::in_place, fx.db);
    fx.run(*state, c.columns, {c.instr(t)}, c.dead);
    EXPECT_EQ(state->changed(), c.staged);
    state.reset();
    EXPECT_EQ(fx.rows_of(t), c.rows);
  }
  // The merge meets the rows of one key in staging order.
  Fixture fx;
  {
    ExecutionState state(fx.db);
    fx.run(state, {{5, 5, 5}, {1, 2, 3}}, {Instr{Instr::Insert{fx.g, {var(0), var(1)}}}});
  }
  EXPECT_EQ(fx.rows_of(fx.g), (Rows{{5, 1}}));
  EXPECT_EQ(fx.conflicts, (Rows{{5, 1, 2}, {5, 1, 3}}));
}

// Rows made without being remembered, among remembered ones and a batch's,
// with no room, room for about the remembered rows, or room for all: each
// row is staged as made, in the order of its draw, and every remembered
// key still finds the row first made for it, however many rows not
// remembered were made after it.
TEST(Actions, RowsNotRememberedLeaveTheRememberedOnesAsMade) {
  struct Case {
    std::size_t rows;
    std::size_t values;
    const char* what;
  };
  constexpr std::uint32_t kKeys = 900;
  // Every third key is remembered, and the keys from 300 to 400, which a
  // batch looks up.
  constexpr std::uint32_t kRemembered = kKeys / 3;
  const Case cases[] = {
      {0, 0, "no room"},
      {kRemembered, 2 * kRemembered, "room for about the remembered rows"},
      {kKeys, 2 * kKeys, "room for every row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    auto [db, g, counter] = std::tie(fx.db, fx.g, fx.counter);
    const MergeVal d = MergeVal::counter(counter);
    const std::span<const MergeVal> defaults(&d, 1);
    Rows want;
    {
      ExecutionState state(db);
      state.reserve_created_rows(c.rows, c.values);
      Column batch_keys;
      for (std::uint32_t k = 0; k < kKeys; ++k) {
        const Value key[1] = {Value(100 + k)};
        if (k >= 300 && k < 400) {
          batch_keys.push_back(100 + k);
          if (k + 1 < 400) continue;
          Fixture::Batch b =
              fx.run(state, {batch_keys}, {lookup_or_insert(g, {var(0)}, {WriteVal::inc_counter(counter)}, 5)});
          Column drawn;
          for (std::uint32_t j = 300; j < 400; ++j) drawn.push_back(10 + j);
          ASSERT_EQ(Fixture::column(b, 5), drawn);
          continue;
        }
        const Value made = k % 3 == 0 ? state.predict_unstored_col(g, key, defaults, ColumnId(1))
                                       : state.make_unremembered_col(g, key, defaults, ColumnId(1));
        ASSERT_EQ(made, Value(10 + k));
      }
      std::size_t remembered = 0;
      for (std::uint32_t k = 0; k < kKeys; ++k) {
        if (k % 3 != 0 && (k < 300 || k >= 400)) continue;
        const Value key[1] = {Value(100 + k)};
        ASSERT_EQ(state.predict_unstored_col(g, key, defaults, ColumnId(1)), Value(10 + k)) << "key " << k;
        ++remembered;
      }
      EXPECT_EQ(state.pending_row_count(), remembered);
    }
    for (std::uint32_t k = 0; k < kKeys; ++k) want.push_back({100 + k, 10 + k});
    EXPECT_EQ(fx.rows_of(g), want);
    EXPECT_EQ(db.counters().read(counter), 10u + kKeys);
    EXPECT_TRUE(fx.conflicts.empty());
  }
}

// Pending-row sharing between lookup-or-insert and the predict operations,
// and a row that an earlier instruction staged not being seen.
TEST(Actions, CreatedRowsAreSharedWithinAState) {
  Fixture fx;
  auto [db, f, g, counter] = std::tie(fx.db, fx.f, fx.g, fx.counter);
  auto column = Fixture::column;
  using Batch = Fixture::Batch;
  {
    ExecutionState state(db);
    // Insert of 7 is staged, not visible: lookup-or-insert stages another.
    Batch b = fx.run(state, {{7}},
                  {Instr{Instr::Insert{g, {var(0), cst(1)}}},
                   lookup_or_insert(g, {var(0)}, {WriteVal::inc_counter(counter)}, 5)});
    EXPECT_EQ(column(b, 5), (Column{10}));
    const Value seven[1] = {Value(7)};
    EXPECT_EQ(state.predict_col(g, seven, MergeVal::counter(counter), ColumnId(1)), Value(10));
    const Value nine[1] = {Value(9)};
    const MergeVal d[1] = {MergeVal::counter(counter)};
    Pooled<kValueVecs> row = state.predict_row(g, nine, d);
    EXPECT_EQ(*row, (std::vector<Value>{Value(9), Value(11)}));
    EXPECT_EQ(*state.predict_row(g, nine, d), *row);
    // The table's own row wins.
    const Value eight[1] = {Value(8)};
    EXPECT_EQ(state.predict_col(f, eight, MergeVal::counter(counter), ColumnId(1)), Value(42));
    Batch later = fx.run(state, {{9}}, {lookup_or_insert(g, {var(0)}, {WriteVal::inc_counter(counter)}, 5)});
    EXPECT_EQ(column(later, 5), (Column{11}));
    EXPECT_EQ(db.counters().read(counter), 12u);
  }
  EXPECT_EQ(fx.rows_of(g), (Rows{{7, 1}, {9, 11}}));
  EXPECT_EQ(fx.conflicts, (Rows{{7, 1, 10}}));
}

// A batch run twice, counting its fresh ids and then drawing them: the
// second run reads back what the first one's lookups found, and looks up
// again every row whose key is not the counted one (a drawn id in it, a
// row dead in the count) or whose lookup is not the same instruction, so
// its answers are a plain run's; a key holding an id the run drew for a
// row it created misses without either.
TEST(Actions, ACountedBatchReadsItsLookupsBack) {
  struct Case {
    const char* what;
    std::vector<Column> counted;
    std::vector<std::size_t> counted_dead;
    std::vector<Column> run;
    std::vector<std::size_t> run_dead;
    bool chain;         // the chain of lookups-or-inserts, else a lookup in f
    bool same_program;  // else a copy of it, whose instructions are others
    bool watched;       // the memo knows the program, as a whole run's does
    std::uint32_t out_var;
    Column out;
    Column live;
    std::size_t read_back, looked_up;
  };
  const Case cases[] = {
      {"the same keys are read back", {{7, 8, 9}}, {}, {{7, 8, 9}}, {}, false, true, false, 5, {kStale, 42, kStale}, {1}, 3, 0},
      {"a missing key that changed is found", {{7, 9}}, {}, {{8, 9}}, {}, false, true, false, 5, {42, kStale}, {0}, 1, 1},
      {"a found key that changed is missing", {{8}}, {}, {{7}}, {}, false, true, false, 5, {kStale}, {}, 0, 1},
      {"a row dead in the count is looked up", {{8, 8}}, {0}, {{8, 8}}, {}, false, true, false, 5, {42, 42}, {0, 1}, 1, 1},
      {"a row dead in the run is skipped", {{8, 8}}, {}, {{8, 8}}, {1}, false, true, false, 5, {42, kStale}, {0}, 1, 0},
      {"another program's lookups are not read", {{7, 8}}, {}, {{7, 8}}, {}, false, false, false, 5, {kStale, 42}, {1}, 0, 0},
      // Counted, the second lookup's keys are the stand-ins 10 and 11;
      // run, they are the drawn 50 and 51.
      // The run's lookup of a key holding the id it drew for a row it
      // created misses without a probe; the last row's id is the row the
      // run created for its first, found among the state's created rows.
      {"a drawn id in a key is looked up", {{1, 2, 1}}, {}, {{1, 2, 1}}, {}, true, true, false, 6, {52, 53, 52},
       {0, 1, 2}, 3, 1},
      // Only the bound variable 5 of the second key is compared.
      {"a drawn id in a key of a watched program is looked up", {{1, 2, 1}}, {}, {{1, 2, 1}}, {}, true, true, true, 6,
       {52, 53, 52}, {0, 1, 2}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    const std::vector<Instr> program =
        c.chain ? std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                     lookup_or_insert(fx.g, {var(5)}, {WriteVal::inc_counter(fx.counter)}, 6)}
                : std::vector<Instr>{Instr{Instr::Lookup{fx.f, {var(0)}, ColumnId(1), Variable(5)}}};
    const std::vector<Instr> copy = program;
    LookupMemo memo;
    ExecutionState counting(fx.db);
    counting.count_fresh_values();
    counting.record_lookups(memo);
    if (c.watched) memo.watch_program(program);
    fx.run(counting, c.counted, program, c.counted_dead);
    ExecutionState drawing(fx.db);
    drawing.reserve_fresh_values({FreshDraw{fx.counter, 50, 0, 4}});
    drawing.replay_lookups(memo);
    if (c.watched) memo.watch_program(program);
    Fixture::Batch b = fx.run(drawing, c.run, c.same_program ? program : copy, c.run_dead);
    EXPECT_EQ(Fixture::column(b, c.out_var), c.out);
    EXPECT_EQ(Fixture::live_rows(b), c.live);
    EXPECT_EQ(memo.replayed_rows(), c.read_back);
    EXPECT_EQ(memo.probed_rows(), c.looked_up);
  }
}

// A run looks up no key holding an id it drew for a row it created, as no
// stored row holds one, and takes every other key to the table: a value
// bound again, one a default or a stored row gave, and a column of a later
// program under the number of an earlier program's drawn variable. A key
// whose id the state's created rows gave is still looked up there, so a
// row made twice in one run is one row.
TEST(Actions, ARunLooksUpOnlyTheKeysItMayFind) {
  struct Step {
    std::vector<Column> columns;
    std::vector<Instr> program;
  };
  struct Case {
    const char* what;
    std::function<std::vector<Step>(Fixture&)> steps;
    std::uint32_t out_var;
    Column out;
    std::size_t live;
  };
  auto loi_const = [](TableId t, QueryEntry key, std::uint32_t value, std::uint32_t dst) {
    return Instr{Instr::LookupOrInsert{t, {key}, {WriteVal::query_entry(cst(value))}, ColumnId(1), Variable(dst)}};
  };
  auto lookup = [](TableId t, QueryEntry key, std::uint32_t dst) {
    return Instr{Instr::Lookup{t, {key}, ColumnId(1), Variable(dst)}};
  };
  const Case cases[] = {
      {"a drawn variable bound again to a stored value",
       [&](Fixture& fx) {
         fx.put(fx.f, {42, 7});
         return std::vector<Step>{{{{1}, {8}},
                                   {lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                    lookup(fx.f, var(1), 5), lookup(fx.f, var(5), 6)}}};
       },
       6, {7}, 1},
      {"a value a constant default gave",
       [&](Fixture& fx) {
         fx.put(fx.f, {42, 7});
         return std::vector<Step>{{{{1}}, {loi_const(fx.g, var(0), 42, 5), lookup(fx.f, var(5), 6)}}};
       },
       6, {7}, 1},
      {"a value a stored row gave, beside a drawn id",
       [&](Fixture& fx) {
         fx.put(fx.f, {42, 7});
         return std::vector<Step>{{{{8, 9}},
                                   {lookup_or_insert(fx.f, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                    lookup(fx.f, var(5), 6)}}};
       },
       6, {7, kStale}, 1},
      {"a later program's column under an earlier program's drawn variable",
       [&](Fixture& fx) {
         return std::vector<Step>{
             {{{1}}, {lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5)}},
             {{{0}, {0}, {0}, {0}, {0}, {8}}, {lookup(fx.f, var(5), 6)}}};
       },
       6, {42}, 1},
      {"a drawn id made twice in one run",
       [&](Fixture& fx) {
         return std::vector<Step>{{{{1, 1}},
                                   {lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                    lookup_or_insert(fx.g, {var(5)}, {WriteVal::inc_counter(fx.counter)}, 6)}}};
       },
       6, {11, 11}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    const std::vector<Step> steps = c.steps(fx);
    ExecutionState state(fx.db);
    std::size_t live = 0;
    Column out;
    for (const Step& step : steps) {
      Bindings bindings;
      for (std::size_t v = 0; v < step.columns.size(); ++v) {
        std::vector<Value> col;
        for (std::uint32_t x : step.columns[v]) col.push_back(Value(x));
        bindings.insert(Variable::from_usize(v), col);
      }
      live = state.run_instrs(step.program, bindings);
      if (&step != &steps.back()) continue;
      for (Value x : bindings.column(Variable(c.out_var))) out.push_back(x.raw());
    }
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(live, c.live);
  }
}

// States made one after another on a thread take over the room of the
// rows and draws the state before them left: each must still start with
// none of them. A plain state creates its own row for a key the one before
// it created (no merge ran between them); a counting state rewrites only
// the draws it staged itself.
TEST(Actions, AStateStartsWithoutTheRowsAndDrawsOfTheStateBeforeIt) {
  auto column = Fixture::column;
  Fixture plain;
  for (std::uint32_t i = 0; i < 6; ++i) {
    ExecutionState state(plain.db);
    Fixture::Batch b =
        plain.run(state, {{7, 7}}, {lookup_or_insert(plain.g, {var(0)}, {WriteVal::inc_counter(plain.counter)}, 5)});
    EXPECT_EQ(column(b, 5), (Column{10 + i, 10 + i})) << "state " << i;
    EXPECT_EQ(state.pending_row_count(), 1u);
  }
  Fixture fx;
  const std::vector<Instr> program = {lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5)};
  // Counts of different sizes into g and the union-find table, each kept
  // with its own ids, then merged together.
  const std::vector<Instr> unite = {lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                    Instr{Instr::Insert{fx.uf, {var(5), var(0), cst(1)}}}};
  Rows want_g;
  for (std::uint32_t i = 0; i < 4; ++i) {
    Column keys;
    for (std::uint32_t k = 0; k < 3 - i % 2 * 2; ++k) keys.push_back(100 + 10 * i + k);
    ExecutionState state(fx.db);
    state.count_fresh_values();
    fx.run(state, {keys}, i % 2 == 0 ? unite : program);
    ASSERT_TRUE(state.count_holds_run());
    const std::uint64_t first = 1000 + 100 * i;
    std::vector<FreshDraw> ranges;
    for (const FreshDraw& d : state.fresh_draws()) ranges.push_back(FreshDraw{d.counter, first, 0, d.drawn});
    state.keep_counted_writes(ranges);
    for (std::size_t k = 0; k < keys.size(); ++k) want_g.push_back({keys[k], static_cast<std::uint32_t>(first + k)});
  }
  Rows got = fx.rows_of(fx.g);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want_g);
}

// A count stages its batch's writes with stand-ins for the ids it draws and
// notes where they went: kept, with the ids the batch is then given put in,
// its writes are those of the batch's run with those ids, wherever the
// draws went (a later key, a copied default, a removal, a comparison). A
// count that cannot follow a draw (a fallback, a call out) stops staging
// and leaves the batch to run again.
TEST(Actions, ACountStandsForItsRun) {
  struct Case {
    const char* what;
    std::function<std::vector<Instr>(Fixture&)> program;
    bool holds;
  };
  auto lookup_or_insert_at = [](TableId t, QueryEntry key, WriteVal d, std::uint32_t dst) {
    return Instr{Instr::LookupOrInsert{t, {key}, {d}, ColumnId(1), Variable(dst)}};
  };
  const Case cases[] = {
      {"ids in later keys and in values",
       [](Fixture& fx) {
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   lookup_or_insert(fx.g, {var(5)}, {WriteVal::inc_counter(fx.counter)}, 6),
                                   Instr{Instr::Insert{fx.uf, {var(5), var(6), cst(3)}}},
                                   Instr{Instr::Insert{fx.f, {var(6), var(0)}}},
                                   Instr{Instr::Insert{fx.f, {var(0), var(5)}}}};
       },
       true},
      {"a default copying a drawn key",
       [&](Fixture& fx) {
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   lookup_or_insert_at(fx.f, var(5), WriteVal::current_val(0), 6),
                                   Instr{Instr::Insert{fx.uf, {var(6), var(0), cst(1)}}}};
       },
       true},
      {"an operand default, then a comparison",
       [&](Fixture& fx) {
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   lookup_or_insert_at(fx.f, var(0), WriteVal::query_entry(var(5)), 6),
                                   Instr{Instr::InsertIfEq{fx.uf, var(5), var(6), {var(5), var(6), cst(1)}}}};
       },
       true},
      {"a removal of a drawn key",
       [](Fixture& fx) {
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   lookup_or_insert(fx.f, {var(5)}, {WriteVal::inc_counter(fx.counter)}, 6),
                                   Instr{Instr::Remove{fx.f, {var(5)}}}};
       },
       true},
      // The first stand-in is 10, which f holds as a key (as a value of
      // another sort may be): the count's lookups of it miss, as the run's
      // of the id 50 do.
      {"a stand-in a table holds, looked up or inserted",
       [&](Fixture& fx) {
         fx.put(fx.f, {10, 7});
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   lookup_or_insert_at(fx.f, var(5), WriteVal::query_entry(cst(3)), 6),
                                   Instr{Instr::Insert{fx.uf, {var(5), var(6), cst(1)}}}};
       },
       true},
      {"a stand-in a table holds, looked up",
       [](Fixture& fx) {
         fx.put(fx.f, {10, 7});
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   Instr{Instr::Lookup{fx.f, {var(5)}, ColumnId(1), Variable(6)}},
                                   Instr{Instr::Insert{fx.uf, {var(5), var(6), cst(1)}}}};
       },
       true},
      {"a drawn id as a lookup's fallback",
       [](Fixture& fx) {
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   Instr{Instr::LookupWithDefault{fx.g, {cst(99)}, ColumnId(1), var(5), Variable(6)}},
                                   Instr{Instr::Insert{fx.f, {var(6), var(0)}}}};
       },
       false},
      {"a call out",
       [](Fixture& fx) {
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   Instr{Instr::CallExternal{fx.half, {var(0)}, Variable(6)}},
                                   Instr{Instr::Insert{fx.f, {var(5), var(6)}}}};
       },
       false},
  };
  // 8 is f's key; 1 twice, so that the second finds the row the first made.
  const std::vector<Column> batch = {{1, 2, 1, 8}};
  struct Outcome {
    Rows f, g, uf, conflicts;
    // Each row of f is found under its key.
    bool found = true;
  };
  auto outcome = [](Fixture& fx) {
    Outcome out{fx.rows_of(fx.f), fx.rows_of(fx.g), fx.rows_of(fx.uf), fx.conflicts};
    for (const Column& row : out.f) {
      const Value key[1] = {Value(row[0])};
      out.found = out.found && fx.db.get_table(fx.f)->lookup(key, ColumnId(1)) == Value(row[1]);
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture ran;
    {
      ExecutionState state(ran.db);
      state.reserve_fresh_values({FreshDraw{ran.counter, 50, 0, 64}});
      ran.run(state, batch, c.program(ran));
    }
    const Outcome expected = outcome(ran);
    Fixture counted;
    {
      ExecutionState state(counted.db);
      state.count_fresh_values();
      counted.run(state, batch, c.program(counted));
      ASSERT_EQ(state.count_holds_run(), c.holds);
      if (c.holds) {
        std::vector<FreshDraw> ranges;
        for (const FreshDraw& d : state.fresh_draws()) ranges.push_back(FreshDraw{d.counter, 50, 0, d.drawn});
        state.keep_counted_writes(ranges);
      }
    }
    const Outcome kept = outcome(counted);
    EXPECT_TRUE(kept.found);
    if (!c.holds) {
      // Nothing of the count was handed on.
      EXPECT_EQ(kept.f, (Rows{{8, 42}}));
      EXPECT_EQ(kept.g, Rows{});
      continue;
    }
    EXPECT_EQ(kept.f, expected.f);
    EXPECT_EQ(kept.g, expected.g);
    EXPECT_EQ(kept.uf, expected.uf);
    EXPECT_EQ(kept.conflicts, expected.conflicts);
  }
}

// A count that held its run gives the room of the rows it created to its
// thread before another worker keeps its writes: those writes must still be
// its run's, and a count started meanwhile on the same thread, which takes
// that room, must create its own rows and follow its own draws, not the
// rows or tags the first left there.
TEST(Actions, ACountGivingBackItsRowsBeforeItIsKeptStandsForItsRun) {
  struct Case {
    const char* what;
    std::function<std::vector<Instr>(Fixture&)> program;
  };
  const Case cases[] = {
      {"ids in later keys and in values",
       [](Fixture& fx) {
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   lookup_or_insert(fx.g, {var(5)}, {WriteVal::inc_counter(fx.counter)}, 6),
                                   Instr{Instr::Insert{fx.uf, {var(5), var(6), cst(3)}}},
                                   Instr{Instr::Insert{fx.f, {var(6), var(0)}}}};
       }},
      {"a removal of a drawn key",
       [](Fixture& fx) {
         return std::vector<Instr>{lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                   lookup_or_insert(fx.f, {var(5)}, {WriteVal::inc_counter(fx.counter)}, 6),
                                   Instr{Instr::Remove{fx.f, {var(5)}}}};
       }},
  };
  // 1 twice, so that the second finds the row the first made; the second
  // count's keys overlap the first's, so rows or tags left behind would
  // show in its writes.
  const std::vector<Column> first_batch = {{1, 2, 1, 8}};
  const std::vector<Column> second_batch = {{2, 3, 3, 9, 1}};
  auto expected_of = [](const Case& c, const std::vector<Column>& batch) {
    Fixture ran;
    {
      ExecutionState state(ran.db);
      state.reserve_fresh_values({FreshDraw{ran.counter, 50, 0, 64}});
      ran.run(state, batch, c.program(ran));
    }
    return std::vector<Rows>{ran.rows_of(ran.f), ran.rows_of(ran.g), ran.rows_of(ran.uf), ran.conflicts};
  };
  auto keep = [](ExecutionState& state) {
    ASSERT_TRUE(state.count_holds_run());
    std::vector<FreshDraw> ranges;
    for (const FreshDraw& d : state.fresh_draws()) ranges.push_back(FreshDraw{d.counter, 50, 0, d.drawn});
    state.keep_counted_writes(ranges);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture first;
    Fixture second;
    {
      std::optional<ExecutionState> counted(std::in_place, first.db);
      counted->count_fresh_values();
      first.run(*counted, first_batch, c.program(first));
      counted->give_back_created_rows();
      {
        ExecutionState next(second.db);
        next.count_fresh_values();
        second.run(next, second_batch, c.program(second));
        // The first is kept while the second, on its room, still lives.
        keep(*counted);
        counted.reset();
        keep(next);
      }
    }
    EXPECT_EQ((std::vector<Rows>{first.rows_of(first.f), first.rows_of(first.g), first.rows_of(first.uf),
                                 first.conflicts}),
              expected_of(c, first_batch));
    EXPECT_EQ((std::vector<Rows>{second.rows_of(second.f), second.rows_of(second.g), second.rows_of(second.uf),
                                 second.conflicts}),
              expected_of(c, second_batch));
  }
}

// A kept count must be given as many ids as it drew.
TEST(Actions, AKeptCountTakesTheIdsItCounted) {
  Fixture fx;
  ExecutionState state(fx.db);
  state.count_fresh_values();
  fx.run(state, {{1, 2}}, {lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5)});
  EXPECT_EQ(fault_of([&] { state.keep_counted_writes(std::vector<FreshDraw>{FreshDraw{fx.counter, 50, 0, 1}}); }),
            fmt::format("a batch was given other ids of {} than it had counted", fx.counter));
}

TEST(Actions, Faults) {
  Fixture fx;
  auto [db, f, g, uf, counter] = std::tie(fx.db, fx.f, fx.g, fx.uf, fx.counter);
  using Batch = Fixture::Batch;
  ExecutionState state(db);
  db.counters().set_for_testing(counter, std::uint64_t{1} << 32);
  EXPECT_EQ(fault_of([&] { fx.run(state, {{7}}, {lookup_or_insert(g, {var(0)}, {WriteVal::inc_counter(counter)}, 5)}); }),
            "overflowing id type Value (represented as u32) with index 4294967296");
  db.counters().set_for_testing(counter, std::uint64_t{1} << 32);
  EXPECT_EQ(fault_of([&] { fx.run(state, {{7}}, {Instr{Instr::ReadCounter{counter, Variable(5)}}}); }),
            "overflowing id type Value (represented as u32) with index 4294967296");
  EXPECT_EQ(fault_of([&] { fx.run(state, {{7}, {8}}, {Instr{Instr::Lookup{uf, {var(0), var(1)}, ColumnId(1), Variable(5)}}}); }),
            "attempt to lookup a row with the wrong key");
  // No live row: the union-find lookup never meets the key.
  EXPECT_EQ(fault_of([&] {
              Bindings b;
              b.insert(Variable(0), std::vector<Value>{Value(1)});
              Mask m(1);
              m.kill(0);
              db.get_table(uf).lookup_batch(m, b, std::vector<QueryEntry>{var(0), var(0)}, ColumnId(1), Variable(5));
            }),
            "no fault");
  EXPECT_EQ(fault_of([&] { fx.run(state, {{7}}, {Instr{Instr::AssertAnyNe{{var(0)}, 2}}}); }),
            "a divider of 2 splits a list of 1 operands");
  EXPECT_EQ(fault_of([&] { fx.run(state, {{7}}, {Instr{Instr::Lookup{f, {var(3)}, ColumnId(1), Variable(5)}}}); }),
            "Variable(3) is not bound in this batch");
  // The process goes on: a later run of the same state works.
  db.counters().set_for_testing(counter, 10);
  Batch b = fx.run(state, {{7}}, {lookup_or_insert(g, {var(0)}, {WriteVal::inc_counter(counter)}, 5)});
  EXPECT_EQ(Fixture::column(b, 5), (Column{10}));
}

// A state draws the same ids whichever way it draws: with a plain load and
// store at one thread or holding its database alone, with locked adds
// otherwise. A key an earlier instruction created is no draw, and the
// second instruction's draws and the next batch's follow the first's.
TEST(Actions, DrawsAreTheSameAloneAndShared) {
#if defined(CORVANE_TSAN)
  constexpr bool kOneThreadAlone = false;
#else
  constexpr bool kOneThreadAlone = true;
#endif
  struct Case {
    const char* what;
    std::size_t threads;
    bool holds_alone;
    bool plain;  // whether the draws take the plain load and store
  };
  const Case cases[] = {
      {"one thread", 1, false, kOneThreadAlone},
      {"fifteen threads", 15, false, false},
      {"fifteen threads, the database held alone", 15, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedThreadCount count(c.threads);
    EXPECT_EQ(pool_runs_on_caller_alone(), c.threads == 1 && kOneThreadAlone);
    Fixture fx;
    ExecutionState state(fx.db);
    if (c.holds_alone) state.hold_database_alone();
    EXPECT_EQ(state.alone_counter(fx.counter) != nullptr, c.plain);
    const std::vector<Instr> program = {lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5),
                                        lookup_or_insert(fx.g, {var(1)}, {WriteVal::inc_counter(fx.counter)}, 6)};
    Fixture::Batch b = fx.run(state, {{7, 7, 8, 9}, {8, 20, 21, 20}}, program);
    EXPECT_EQ(Fixture::column(b, 5), (Column{10, 10, 11, 12}));
    EXPECT_EQ(Fixture::column(b, 6), (Column{11, 13, 14, 13}));
    EXPECT_EQ(state.read_counter(fx.counter), 15u);
    Fixture::Batch next = fx.run(state, {{9}, {30}}, program);
    EXPECT_EQ(Fixture::column(next, 6), (Column{15}));
    { ExecutionState flush = std::move(state); }
    EXPECT_EQ(fx.rows_of(fx.g), (Rows{{7, 10}, {8, 11}, {9, 12}, {20, 13}, {21, 14}, {30, 15}}));
  }
}

// Tasks on clones of one state create rows for missing keys at once: every
// fresh value is drawn once, and a key two tasks miss gets a row from each.
TEST(Actions, ClonesCreateRowsInParallel) {
  for (std::size_t threads : {std::size_t{1}, std::size_t{15}}) {
    SCOPED_TRACE(threads);
    ScopedThreadCount count(threads);
    Fixture fx;
    constexpr std::size_t kTasks = 15;
    std::vector<Column> outs(kTasks);
    {
      ExecutionState root(fx.db);
      const Instr program[] = {lookup_or_insert(fx.g, {var(0)}, {WriteVal::inc_counter(fx.counter)}, 5)};
      TaskScope scope;
      for (std::size_t t = 0; t < kTasks; ++t) {
        scope.spawn([&, t] {
          ExecutionState state = root.clone();
          Column keys = {1000};
          for (std::uint32_t k = 0; k < 10; ++k) keys.push_back(static_cast<std::uint32_t>(t * 10 + k));
          outs[t] = Fixture::column(fx.run(state, {keys}, {program[0]}), 5);
        });
      }
      scope.wait();
    }
    Column drawn;
    for (const Column& out : outs) drawn.insert(drawn.end(), out.begin(), out.end());
    std::sort(drawn.begin(), drawn.end());
    Column expected;
    for (std::uint32_t v = 10; v < 10 + kTasks * 11; ++v) expected.push_back(v);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(fx.db.counters().read(fx.counter), 10 + kTasks * 11);
    EXPECT_EQ(fx.rows_of(fx.g).size(), kTasks * 10 + 1);
    EXPECT_EQ(fx.conflicts.size(), kTasks - 1);
  }
}

// The counting behind the size primitive, over tables "a" (2 live rows),
// "@b" (5), "" (1) and an unnamed one (7).
TEST(Actions, NamedTableRows) {
  Database db;
  auto add = [&](std::optional<std::string> name, std::uint32_t rows) {
    const TableId t = db.add_table(
        std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr), name, {}, {});
    ExecutionState s(db);
    for (std::uint32_t i = 0; i < rows; ++i) {
      const Value row[2] = {Value(i), Value(i)};
      s.stage_insert(t, row);
    }
  };
  add("a", 2);
  add("@b", 5);
  add("", 1);
  add(std::nullopt, 7);
  db.merge_all();
  struct Case {
    std::vector<std::string_view> names;
    std::uint64_t rows;
  };
  const Case cases[] = {{{}, 3}, {{"a"}, 2}, {{"@b"}, 0}, {{"zz"}, 0}, {{"", "a"}, 3}};
  ExecutionState state(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    EXPECT_EQ(state.named_table_rows(c.names), c.rows);
  }
}

}  // namespace action_test
}  // namespace sarvik
