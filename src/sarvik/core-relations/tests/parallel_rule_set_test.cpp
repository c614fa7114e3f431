// The parallel branch of rule-set runs against the serial one: which
// branch a run takes, programs that draw ids, read counters and call out,
// id batches counted apart from the serial order, a deep chain, and
// failures; every case at 1 and at 15 threads or more.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/action/value_comparison.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/ordered_actions.h"
#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/tests/rule_set_fixture.h"
#include "support/deep_stack.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace parallel_rule_set_test {

using namespace rule_set_test;
using corvane::testing::stress_size;

// Records, per call, whether it ran inside the join: the serial branch runs
// a full batch when its 128th match arrives, within the join's deep-stack
// scope, while the parallel branch runs actions only once the search ended.
struct DuringJoin : ExternalFunction {
  explicit DuringJoin(std::shared_ptr<std::vector<bool>> seen) : seen(std::move(seen)) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<DuringJoin>(seen); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value>) override {
    seen->push_back(corvane::inside_deep_stack_run());
    return Value(0);
  }
  std::shared_ptr<std::vector<bool>> seen;
};

// Throws on its `throw_at`-th call (from 1).
struct Thrower : ExternalFunction {
  explicit Thrower(std::size_t throw_at) : throw_at(throw_at) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Thrower>(throw_at); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value> args) override {
    if (++calls == throw_at) throw std::runtime_error("the external function failed");
    return args[0];
  }
  std::size_t throw_at;
  std::size_t calls = 0;
};

TEST(ParallelRuleSet, TheSizeEstimateAndTheThreadCountChooseTheBranch) {
  struct Case {
    std::size_t rows, threads;
    bool parallel;
  };
  for (const Case& c : {Case{10000, 15, false}, Case{10001, 15, true}, Case{10001, 1, false}, Case{10001, 2, true}}) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows at " << c.threads << " threads");
    ScopedThreadCount count(c.threads);
    Database db;
    const TableId r = add_relation(db, 2);
    load(db, r, seeded_pairs(c.rows, 1000, 8));
    ASSERT_EQ(db.total_size_estimate(), c.rows);
    auto seen = std::make_shared<std::vector<bool>>();
    const ExternalFunctionId f = db.add_external_function(std::make_unique<DuringJoin>(seen));
    RuleSetBuilder builder(db);
    add_rule(builder, "r", {{r, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      rb.call_external(f, std::vector<QueryEntry>{var(v[0]), var(v[1])});
    });
    const report::RuleSetReport out = db.run_rule_set(std::move(builder).build(), 0);
    EXPECT_EQ(counts_of(out, "r"), (std::vector<std::uint64_t>{c.rows}));
    ASSERT_EQ(seen->size(), c.rows);
    EXPECT_EQ(seen->front(), !c.parallel);
    // The leftovers run after the last rule in both branches.
    EXPECT_FALSE(seen->back());
  }
}

// A one-row atom that keys a rule's join, as a nullary constructor's node
// does, counts for the join's size only when no other atom joins two of
// the rule's variables: a join of two large atoms under it runs in
// parallel, a large atom joined to it by one variable alone stays serial.
TEST(ParallelRuleSet, AJoinUnderAOneRowAtomIsSizedByItsJoiningAtoms) {
  struct Case {
    const char* name;
    bool with_pair_atom;
    bool parallel;
  };
  constexpr std::uint32_t kRows = 6000;
  for (const Case& c : {Case{"two large atoms joined on two variables", true, true},
                        Case{"one large atom keyed by one variable", false, false}}) {
    SCOPED_TRACE(c.name);
    ScopedThreadCount count(15);
    Database db;
    const TableId key = add_relation(db, 1);
    const TableId triples = add_relation(db, 3);
    const TableId pairs = add_relation(db, 2);
    load(db, key, {{0}});
    std::vector<Row> keyed;
    std::vector<Row> paired;
    for (std::uint32_t i = 0; i < kRows; ++i) {
      keyed.push_back({0, i, i});
      paired.push_back({i, i});
    }
    load(db, triples, keyed);
    load(db, pairs, paired);
    // Above the size below which no run is parallel, whichever the case.
    ASSERT_GT(db.total_size_estimate(), 10000u);
    auto seen = std::make_shared<std::vector<bool>>();
    const ExternalFunctionId f = db.add_external_function(std::make_unique<DuringJoin>(seen));
    std::vector<AtomSpec> atoms{{key, {0}}, {triples, {0, 1, 2}}};
    if (c.with_pair_atom) atoms.push_back({pairs, {1, 2}});
    RuleSetBuilder builder(db);
    add_rule(builder, "r", atoms, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      rb.call_external(f, std::vector<QueryEntry>{var(v[1]), var(v[2])});
    });
    const report::RuleSetReport out = db.run_rule_set(std::move(builder).build(), 0);
    EXPECT_EQ(counts_of(out, "r"), (std::vector<std::uint64_t>{kRows}));
    ASSERT_EQ(seen->size(), kRows);
    EXPECT_EQ(seen->front(), !c.parallel);
  }
}

// Every table's rows in scan order, the id counter, and per run the
// counts and `changed`.
struct IdRun {
  std::vector<std::vector<Row>> tables;
  std::uint64_t counter = 0;
  std::vector<std::vector<std::uint64_t>> counts;
  std::vector<bool> changed;
  std::vector<Row> calls;
  friend bool operator==(const IdRun&, const IdRun&) = default;
};

IdRun run_id_rules(std::size_t threads) {
  ScopedThreadCount count(threads);
  Database db;
  const TableId e = add_relation(db, 2);
  // id(x): a function table whose missing rows get fresh ids.
  const TableId id = db.add_table(
      std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
  const TableId named = add_relation(db, 3);
  const TableId stamped = add_relation(db, 2);
  const TableId flipped = add_relation(db, 2);
  const TableId early = add_relation(db, 2);
  const CounterId ids = db.add_counter();
  auto calls = std::make_shared<std::vector<Row>>();
  const ExternalFunctionId rec = db.add_external_function(std::make_unique<Recorder>(calls, 0));
  // A tenth of the edges under the sanitizers, where a side table keeps
  // the 15-thread run parallel.
  const std::uint32_t nodes = static_cast<std::uint32_t>(stress_size(3000, 300));
  load(db, e, seeded_pairs(4 * nodes, nodes, 9));
  add_side_table(db, corvane::testing::sanitized_test_run() ? 10001 : 0, 13);

  RuleSetBuilder builder(db);
  // Reads the counter "name" draws from, before it: its batches run as
  // tasks while the calling thread runs those of "name", so each must read
  // the value its batch would have read in the serial run, not a later one.
  add_rule(builder, "early", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable now = rb.read_counter(ids);
    rb.insert(early, std::vector<QueryEntry>{var(v[0]), var(now)}).value();
  });
  add_rule(builder, "name", {{e, {0, 1}}, {e, {1, 2}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const WriteVal fresh = WriteVal::inc_counter(ids);
    const Variable n = rb.lookup_or_insert(id, std::vector<QueryEntry>{var(v[2])}, std::span(&fresh, 1), ColumnId(1))
                           .value();
    rb.insert(named, std::vector<QueryEntry>{var(v[0]), var(v[2]), var(n)}).value();
  });
  add_rule(builder, "stamp", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable now = rb.read_counter(ids);
    rb.insert(stamped, std::vector<QueryEntry>{var(v[0]), var(now)}).value();
  });
  // Looks ids up without drawing any: its batches run as tasks.
  add_rule(builder, "flip", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable n = rb.lookup(id, std::vector<QueryEntry>{var(v[1])}, ColumnId(1)).value();
    rb.insert(flipped, std::vector<QueryEntry>{var(n), var(v[0])}).value();
  });
  add_rule(builder, "call", {{e, {0, 1}}, {e, {1, 0}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    rb.call_external(rec, std::vector<QueryEntry>{var(v[0]), var(v[1])});
  });
  const RuleSet rules = std::move(builder).build();

  IdRun out;
  for (int run = 0; run < 3; ++run) {
    const report::RuleSetReport r = db.run_rule_set(rules, 0);
    out.counts.push_back({counts_of(r, "name")[0], counts_of(r, "stamp")[0], counts_of(r, "flip")[0],
                          counts_of(r, "call")[0]});
    out.changed.push_back(r.changed);
  }
  for (TableId t : {e, id, named, stamped, flipped, early}) out.tables.push_back(rows_of(db, t));
  out.counter = db.counters().read(ids);
  out.calls = *calls;
  return out;
}

TEST(ParallelRuleSet, IdsCountersAndCallsFollowTheSerialOrder) {
  const IdRun serial = run_id_rules(1);
  const IdRun parallel = run_id_rules(15);
  // Batches that miss the same key each draw an id, and the merge keeps
  // the first row; "flip" finds the ids from the second run on.
  EXPECT_GT(serial.tables[1].size(), 0u);
  EXPECT_GE(serial.counter, serial.tables[1].size());
  EXPECT_TRUE(serial.changed[0]);
  EXPECT_GT(serial.counts[1][2], 0u);
  EXPECT_GT(serial.calls.size(), 0u);
  EXPECT_GT(serial.tables[5].size(), 0u);
  EXPECT_EQ(serial.counts, parallel.counts);
  EXPECT_EQ(serial.changed, parallel.changed);
  EXPECT_EQ(serial.counter, parallel.counter);
  EXPECT_EQ(serial.calls, parallel.calls);
  EXPECT_EQ(serial.tables, parallel.tables);
}

// Two id-drawing rules beside one that reads a counter no program moves:
// the id batches are counted apart and run as tasks, the reading ones
// run as tasks too. `start` is the id counter's first value; a run that
// fails records its message and stops.
struct FreshRun {
  std::vector<std::vector<Row>> tables;
  std::uint64_t ids = 0;
  std::vector<std::vector<std::uint64_t>> counts;
  std::string raised;
  friend bool operator==(const FreshRun&, const FreshRun&) = default;
};

FreshRun run_fresh_rules(std::size_t threads, std::uint64_t start) {
  ScopedThreadCount count(threads);
  Database db;
  const TableId e = add_relation(db, 2);
  auto function = [&](std::size_t keys) {
    return db.add_table(std::make_unique<SortedWritesTable>(keys, keys + 1, std::nullopt, std::vector<ColumnId>{}, nullptr),
                        std::nullopt, {}, {});
  };
  const TableId id = function(1);
  const TableId pair = function(2);
  const TableId named = add_relation(db, 3);
  const TableId stamped = add_relation(db, 2);
  const CounterId ids = db.add_counter();
  const CounterId still = db.add_counter();
  db.counters().set_for_testing(ids, start);
  db.counters().set_for_testing(still, 77);
  const std::uint32_t nodes = static_cast<std::uint32_t>(stress_size(3000, 300));
  load(db, e, seeded_pairs(4 * nodes, nodes, 5));
  add_side_table(db, corvane::testing::sanitized_test_run() ? 10001 : 0, 17);

  RuleSetBuilder builder(db);
  const WriteVal fresh = WriteVal::inc_counter(ids);
  add_rule(builder, "name", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable n = rb.lookup_or_insert(id, std::vector<QueryEntry>{var(v[1])}, std::span(&fresh, 1), ColumnId(1))
                           .value();
    rb.insert(named, std::vector<QueryEntry>{var(v[0]), var(v[1]), var(n)}).value();
  });
  // The second lookup is keyed on the first one's id: a fresh id finds no
  // row, so it draws again, in the count as in the run.
  add_rule(builder, "pair", {{e, {0, 1}}, {e, {1, 2}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable n = rb.lookup_or_insert(id, std::vector<QueryEntry>{var(v[2])}, std::span(&fresh, 1), ColumnId(1))
                           .value();
    const Variable p =
        rb.lookup_or_insert(pair, std::vector<QueryEntry>{var(n), var(v[0])}, std::span(&fresh, 1), ColumnId(2))
            .value();
    rb.insert(named, std::vector<QueryEntry>{var(v[0]), var(n), var(p)}).value();
  });
  // A plain lookup in a program that draws ids: a match survives when its
  // reverse edge exists.
  add_rule(builder, "probe", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable n = rb.lookup_or_insert(id, std::vector<QueryEntry>{var(v[0])}, std::span(&fresh, 1), ColumnId(1))
                           .value();
    const Variable back = rb.lookup(e, std::vector<QueryEntry>{var(v[1]), var(v[0])}, ColumnId(0)).value();
    rb.insert(named, std::vector<QueryEntry>{var(back), var(n), var(v[0])}).value();
  });
  add_rule(builder, "stamp", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable now = rb.read_counter(still);
    rb.insert(stamped, std::vector<QueryEntry>{var(v[0]), var(now)}).value();
  });
  const RuleSet rules = std::move(builder).build();

  FreshRun out;
  try {
    for (int run = 0; run < 2; ++run) {
      const report::RuleSetReport r = db.run_rule_set(rules, 0);
      out.counts.push_back(
          {counts_of(r, "name")[0], counts_of(r, "pair")[0], counts_of(r, "probe")[0], counts_of(r, "stamp")[0]});
    }
  } catch (const std::exception& error) {
    out.raised = error.what();
    db.merge_all();
  }
  for (TableId t : {id, pair, named, stamped}) out.tables.push_back(rows_of(db, t));
  out.ids = db.counters().read(ids);
  return out;
}

// Draws a fresh value from its counter on every call, as a container's
// constructor draws ids.
struct Drawer : ExternalFunction {
  explicit Drawer(CounterId counter) : counter(counter) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Drawer>(counter); }
  std::optional<Value> invoke(ExecutionState& state, std::span<const Value>) override {
    return state.fresh_value(counter);
  }
  CounterId counter;
};

// A rule set that calls a function drawing from `moved` (or, with
// `draw_steady`, from the steady timestamp), beside programs reading the
// timestamp and reading `moved`, over two runs with a tick between.
struct SteadyRun {
  std::vector<std::vector<Row>> tables;
  std::vector<std::uint64_t> counters;
  std::string raised;
  friend bool operator==(const SteadyRun&, const SteadyRun&) = default;
};

SteadyRun run_steady_rules(std::size_t threads, bool draw_steady) {
  ScopedThreadCount count(threads);
  Database db;
  const TableId e = add_relation(db, 2);
  const TableId id = db.add_table(
      std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
  const TableId named = add_relation(db, 3);
  const TableId called = add_relation(db, 2);
  const TableId stamped = add_relation(db, 2);
  const TableId seen = add_relation(db, 2);
  const CounterId ids = db.add_counter();
  const CounterId moved = db.add_counter();
  const CounterId ts = db.add_steady_counter();
  db.counters().set_for_testing(ts, 5);
  const ExternalFunctionId draw = db.add_external_function(std::make_unique<Drawer>(draw_steady ? ts : moved));
  const std::uint32_t nodes = static_cast<std::uint32_t>(stress_size(3000, 300));
  load(db, e, seeded_pairs(4 * nodes, nodes, 21));
  add_side_table(db, corvane::testing::sanitized_test_run() ? 10001 : 0, 23);

  RuleSetBuilder builder(db);
  const WriteVal fresh = WriteVal::inc_counter(ids);
  add_rule(builder, "name", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable n = rb.lookup_or_insert(id, std::vector<QueryEntry>{var(v[1])}, std::span(&fresh, 1), ColumnId(1))
                           .value();
    const Variable now = rb.read_counter(ts);
    rb.insert(named, std::vector<QueryEntry>{var(v[0]), var(n), var(now)}).value();
  });
  // Reads the timestamp while the function (below) moves another counter:
  // its batches run in any order.
  add_rule(builder, "stamp", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable now = rb.read_counter(ts);
    rb.insert(stamped, std::vector<QueryEntry>{var(v[0]), var(now)}).value();
  });
  // Reads the counter the function moves: only the serial order gives
  // each batch its value.
  add_rule(builder, "seen", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable now = rb.read_counter(moved);
    rb.insert(seen, std::vector<QueryEntry>{var(v[1]), var(now)}).value();
  });
  // After the readers: their batches would run as tasks while this
  // one's run on the calling thread, were their order not kept.
  add_rule(builder, "call", {{e, {0, 1}}, {e, {1, 2}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const Variable d = rb.call_external(draw, std::vector<QueryEntry>{var(v[0])});
    rb.insert(called, std::vector<QueryEntry>{var(v[2]), var(d)}).value();
  });
  const RuleSet rules = std::move(builder).build();

  SteadyRun out;
  try {
    for (int run = 0; run < 2; ++run) {
      db.run_rule_set(rules, 0);
      db.counters().inc(ts);
    }
  } catch (const std::exception& error) {
    out.raised = error.what();
    db.merge_all();
  }
  for (TableId t : {id, named, called, stamped, seen}) out.tables.push_back(rows_of(db, t));
  for (CounterId c : {ids, moved, ts}) out.counters.push_back(db.counters().read(c));
  return out;
}

TEST(ParallelRuleSet, ASteadyCounterReadsAlikeWhileAFunctionMovesAnother) {
  {
    const SteadyRun serial = run_steady_rules(1, false);
    // Both runs stamped their rows, and the reads of the moving counter
    // saw several of its values.
    std::set<std::uint32_t> stamps;
    for (const Row& r : serial.tables[3]) stamps.insert(r[1]);
    EXPECT_EQ(stamps, (std::set<std::uint32_t>{5, 6}));
    std::set<std::uint32_t> reads;
    for (const Row& r : serial.tables[4]) reads.insert(r[1]);
    EXPECT_GT(reads.size(), 2u);
    EXPECT_EQ(serial.raised, "");
    EXPECT_EQ(serial, run_steady_rules(15, false));
  }
  // A function drawing from the steady counter is a fault, raised alike.
  const SteadyRun serial = run_steady_rules(1, true);
  EXPECT_NE(serial.raised.find("moves only between runs"), std::string::npos) << serial.raised;
  EXPECT_EQ(serial, run_steady_rules(15, true));
}

TEST(ParallelRuleSet, IdBatchesCountedApartDrawTheSerialIds) {
  struct Case {
    std::uint64_t start;
    bool overflows;
  };
  // From 0, and so near the last id that the first run's draws pass it.
  for (const Case& c : {Case{0, false}, Case{(std::uint64_t{1} << 32) - 2000, true}}) {
    SCOPED_TRACE(c.start);
    const FreshRun serial = run_fresh_rules(1, c.start);
    EXPECT_EQ(!serial.raised.empty(), c.overflows) << serial.raised;
    if (!c.overflows) {
      EXPECT_GT(serial.tables[1].size(), 0u);
      EXPECT_EQ(serial.counts.size(), 2u);
      EXPECT_GT(serial.counts[0][2], 0u);
      EXPECT_LT(serial.counts[0][2], serial.counts[0][0]);
    }
    for (std::size_t threads : {2, 4, 15}) {
      SCOPED_TRACE(threads);
      const FreshRun parallel = run_fresh_rules(threads, c.start);
      EXPECT_EQ(parallel.raised, serial.raised);
      EXPECT_EQ(parallel.ids, serial.ids);
      EXPECT_EQ(parallel.counts, serial.counts);
      for (std::size_t t = 0; t < serial.tables.size(); ++t) {
        EXPECT_EQ(parallel.tables[t].size(), serial.tables[t].size()) << "table " << t;
        EXPECT_TRUE(parallel.tables[t] == serial.tables[t]) << "table " << t;
      }
    }
  }
}

// What a run of one rule that draws an id for each match leaves: its
// match counts, the id table's rows in order, the rows it wrote with the
// ids (if asked) and the counter's value.
struct DrawnIds {
  std::vector<std::uint64_t> counts;
  std::vector<Row> ids;
  std::vector<Row> named;
  std::uint64_t drawn = 0;
};

// One rule over relations of pairs, atom k's second column joined with atom
// k + 1's first, each relation loaded with its rows; every match draws an
// id for its (first, last) variables and, with `named`, writes (first,
// last, id) to a relation of its own. `side_rows` rows of a table no rule
// reads come first, to put a small join over the parallel cut.
DrawnIds draw_ids_over_chain(std::size_t threads, const std::vector<std::vector<Row>>& relations,
                             bool named = false, std::size_t side_rows = 0) {
  ScopedThreadCount count(threads);
  Database db;
  if (side_rows != 0) add_side_table(db, side_rows, 31);
  std::vector<AtomSpec> atoms;
  for (std::uint32_t k = 0; k < relations.size(); ++k) {
    const TableId t = add_relation(db, 2);
    load(db, t, relations[k]);
    atoms.push_back(AtomSpec{t, {k, k + 1}});
  }
  const TableId id = db.add_table(
      std::make_unique<SortedWritesTable>(2, 3, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
  const TableId written = add_relation(db, 3);
  const CounterId ids = db.add_counter();
  RuleSetBuilder builder(db);
  add_rule(builder, "join", atoms, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const WriteVal fresh = WriteVal::inc_counter(ids);
    const Variable n =
        rb.lookup_or_insert(id, std::vector<QueryEntry>{var(v.front()), var(v.back())}, std::span(&fresh, 1),
                            ColumnId(2))
            .value();
    if (named) rb.insert(written, std::vector<QueryEntry>{var(v.front()), var(v.back()), var(n)}).value();
  });
  const report::RuleSetReport out = db.run_rule_set(std::move(builder).build(), 0);
  return DrawnIds{counts_of(out, "join"), rows_of(db, id), rows_of(db, written), db.counters().read(ids)};
}

// The serial run, after checking that 2, 4, 8 and 15 threads leave what it
// leaves.
DrawnIds expect_serial_draws(const std::function<DrawnIds(std::size_t)>& run) {
  DrawnIds serial = run(1);
  for (std::size_t threads : {2, 4, 8, 15}) {
    SCOPED_TRACE(threads);
    const DrawnIds parallel = run(threads);
    EXPECT_EQ(parallel.counts, serial.counts);
    EXPECT_TRUE(parallel.ids == serial.ids);
    EXPECT_TRUE(parallel.named == serial.named);
    EXPECT_EQ(parallel.drawn, serial.drawn);
  }
  return serial;
}

// A comparison of two ids, as the orderings and inequalities compute it.
struct Comparing : ExternalFunction {
  explicit Comparing(ValueComparison kind) : kind(kind) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Comparing>(kind); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value> args) override {
    return compare_values(kind, args[0], args[1]);
  }
  std::optional<ValueComparison> comparison() const override { return kind; }
  ValueComparison kind;
};

// Fails the run when called: the fallback of a comparison that always
// answers, which must never be.
struct Unreachable : ExternalFunction {
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Unreachable>(); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value>) override {
    throw std::runtime_error("the fallback was called");
  }
};

struct ComparedRun {
  BatchOrder order;
  std::vector<std::uint64_t> counts;
  std::vector<std::vector<Row>> tables;
  std::uint64_t drawn = 0;
  std::string raised;
};

// Runs the one rule `rule` of `rules` twice and reads what a thread count
// could change: the batches' order, the match counts, the rows of
// `tables`, the ids drawn and the error raised, if any.
ComparedRun run_twice(Database& db, const RuleSet& rules, const std::string& rule, CounterId ids,
                      std::initializer_list<TableId> tables) {
  ComparedRun out;
  for (const auto& [action, program] : rules.actions) out.order = batch_order(program, order_ties(rules, db));
  try {
    for (int run = 0; run < 2; ++run) out.counts.push_back(counts_of(db.run_rule_set(rules, 0), rule)[0]);
  } catch (const std::exception& error) {
    out.raised = error.what();
    db.merge_all();
  }
  for (TableId t : tables) out.tables.push_back(rows_of(db, t));
  out.drawn = db.counters().read(ids);
  return out;
}

// The run at 2 and at 15 threads is the serial one.
void expect_as_serial(const ComparedRun& serial, const std::function<ComparedRun(std::size_t)>& run) {
  for (std::size_t threads : {2, 15}) {
    SCOPED_TRACE(threads);
    const ComparedRun parallel = run(threads);
    EXPECT_EQ(parallel.raised, serial.raised);
    EXPECT_EQ(parallel.counts, serial.counts);
    EXPECT_EQ(parallel.drawn, serial.drawn);
    for (std::size_t t = 0; t < serial.tables.size(); ++t) {
      EXPECT_TRUE(parallel.tables[t] == serial.tables[t]) << "table " << t;
    }
  }
}

// Every match of e(a, b) draws ids for a and for b, keeps the pairs whose
// ids differ, and draws a third id for the smaller of the two, as the
// term encoding's rewrites order a made term and a matched one: the
// count meets the comparisons on stand-ins, and the third draw depends
// on what they answer. The smaller is taken with a fallback, or, without
// `min_with_fallback`, by a plain call: a count that took the orderings'
// answers over its stand-ins for the run's would write a stand-in.
ComparedRun run_compared_draws(std::size_t threads, bool min_with_fallback) {
  ScopedThreadCount count(threads);
  Database db;
  const TableId e = add_relation(db, 2);
  const TableId id = add_id_table(db);
  const TableId under = add_id_table(db);
  const TableId written = add_relation(db, 4);
  const CounterId ids = db.add_counter();
  const ExternalFunctionId min = db.add_external_function(std::make_unique<Comparing>(ValueComparison::Min));
  const ExternalFunctionId max = db.add_external_function(std::make_unique<Comparing>(ValueComparison::Max));
  const ExternalFunctionId ne = db.add_external_function(std::make_unique<Comparing>(ValueComparison::NotEqual));
  const ExternalFunctionId fails = db.add_external_function(std::make_unique<Unreachable>());
  const std::uint32_t nodes = static_cast<std::uint32_t>(stress_size(3000, 300));
  load(db, e, seeded_pairs(4 * nodes, nodes, 29));

  RuleSetBuilder builder(db);
  const WriteVal fresh = WriteVal::inc_counter(ids);
  add_rule(builder, "compare", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const auto draw = [&](TableId table, Variable key) {
      return rb.lookup_or_insert(table, std::vector<QueryEntry>{var(key)}, std::span(&fresh, 1), ColumnId(1)).value();
    };
    const Variable a = draw(id, v[0]);
    const Variable b = draw(id, v[1]);
    rb.call_external(ne, std::vector<QueryEntry>{var(a), var(b)});
    const Variable lo =
        min_with_fallback
            ? rb.call_external_with_fallback(min, std::vector<QueryEntry>{var(a), var(b)}, fails,
                                             std::vector<QueryEntry>{})
            : rb.call_external(min, std::vector<QueryEntry>{var(a), var(b)});
    const Variable hi = rb.call_external(max, std::vector<QueryEntry>{var(a), var(b)});
    const Variable c = draw(under, lo);
    rb.insert(written, std::vector<QueryEntry>{var(a), var(lo), var(hi), var(c)}).value();
  });
  const RuleSet rules = std::move(builder).build();
  return run_twice(db, rules, "compare", ids, {id, under, written});
}

TEST(ParallelRuleSet, ComparisonsOfDrawnIdsRunApartAndDrawTheSerialIds) {
  for (const bool with_fallback : {true, false}) {
    SCOPED_TRACE(with_fallback);
    const ComparedRun serial = run_compared_draws(1, with_fallback);
    // Comparisons alone tie the batches to nothing but their draws.
    EXPECT_EQ(serial.order, BatchOrder::kFreshValues);
    EXPECT_EQ(serial.raised, "");
    // Either side of the ordering was the smaller for some match.
    std::set<bool> first_smaller;
    for (const Row& r : serial.tables[2]) first_smaller.insert(r[0] == r[1]);
    EXPECT_EQ(first_smaller.size(), 2u);
    EXPECT_GT(serial.tables[1].size(), 0u);
    expect_as_serial(serial, [&](std::size_t threads) { return run_compared_draws(threads, with_fallback); });
  }
}

// A pure function of one value: its block of 16. Over a draw, the block
// of a count's stand-in is not that of the id the run gets.
struct Block : ExternalFunction {
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Block>(); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value> args) override {
    return Value(args[0].raw() / 16);
  }
  bool pure() const override { return true; }
};

// Every match of e(a, b) draws an id for a and an id for the block of b,
// taken by a pure call, or, `over_draw`, of the id drawn for a: a call
// over a draw ties its batch to the serial order, since the count would
// take the blocks of stand-ins and draw for blocks the run never meets.
ComparedRun run_pure_calls(std::size_t threads, bool over_draw) {
  ScopedThreadCount count(threads);
  Database db;
  const TableId e = add_relation(db, 2);
  const TableId id = add_id_table(db);
  const TableId of_block = add_id_table(db);
  const TableId written = add_relation(db, 3);
  const CounterId ids = db.add_counter();
  const ExternalFunctionId block = db.add_external_function(std::make_unique<Block>());
  const std::uint32_t nodes = static_cast<std::uint32_t>(stress_size(3000, 300));
  load(db, e, seeded_pairs(4 * nodes, nodes, 37));

  RuleSetBuilder builder(db);
  add_rule(builder, "block", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
    const WriteVal fresh = WriteVal::inc_counter(ids);
    const auto draw = [&](TableId table, Variable key) {
      return rb.lookup_or_insert(table, std::vector<QueryEntry>{var(key)}, std::span(&fresh, 1), ColumnId(1)).value();
    };
    const Variable a = draw(id, v[0]);
    const Variable b = rb.call_external(block, std::vector<QueryEntry>{var(over_draw ? a : v[1])});
    const Variable c = draw(of_block, b);
    rb.insert(written, std::vector<QueryEntry>{var(a), var(b), var(c)}).value();
  });
  const RuleSet rules = std::move(builder).build();
  return run_twice(db, rules, "block", ids, {id, of_block, written});
}

TEST(ParallelRuleSet, PureCallsRunApartUnlessADrawReachesThem) {
  const struct {
    bool over_draw;
    BatchOrder order;
  } cases[] = {
      // Over a matched value: the program's only tie is its draws.
      {false, BatchOrder::kFreshValues},
      // Over a drawn id: the batches run in the serial order.
      {true, BatchOrder::kSerial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.over_draw);
    const ComparedRun serial = run_pure_calls(1, c.over_draw);
    EXPECT_EQ(serial.order, c.order);
    EXPECT_EQ(serial.raised, "");
    // The blocks met are many, each drawn for once per run at most.
    EXPECT_GT(serial.tables[1].size(), 8u);
    expect_as_serial(serial, [&](std::size_t threads) { return run_pure_calls(threads, c.over_draw); });
  }
}

TEST(ParallelRuleSet, AJoinOnThousandsOfKeysDrawsTheSerialIds) {
  // l(a, b), r(b, c) over about 3,000 distinct b on either side (2,500
  // under the sanitizers, still above the cut): the join's outer keys are
  // enumerated in chunks run as tasks, and each match draws an id for its
  // (a, c), so the ids and the rows' order show the order of the matches.
  const std::uint32_t nodes = static_cast<std::uint32_t>(stress_size(3000, 2500));
  const DrawnIds serial = expect_serial_draws([&](std::size_t threads) {
    return draw_ids_over_chain(threads, {seeded_pairs(4 * nodes, nodes, 21), seeded_pairs(4 * nodes, nodes, 22)}, true);
  });
  EXPECT_GT(serial.counts[0], 8 * std::size_t{nodes});
  EXPECT_GT(serial.ids.size(), 0u);
}

// One join drawing an id per match, over chains, where every key of the
// chunked enumeration has one row on either side (frames with little work
// below, drained where they were found), and over 60 hub keys with 20
// rows on either side (frames of 400 matches, handed on as tasks), mixed
// in the chunks. The counts, the ids, the rows and
// their order are the serial run's at every thread count, whichever road
// each batch of frames took.
TEST(ParallelRuleSet, LightAndHeavyFramesKeepTheSerialOrder) {
  const std::uint32_t chain = static_cast<std::uint32_t>(stress_size(3000, 2500));
  std::vector<Row> l_rows;
  std::vector<Row> r_rows;
  for (std::uint32_t i = 0; i < chain; ++i) {
    // Two chains, so that a node's successor is its own and the keys
    // spread over the shards.
    l_rows.push_back({i, i + chain});
    r_rows.push_back({i + chain, i + 2 * chain});
  }
  for (std::uint32_t h = 0; h < 60; ++h) {
    for (std::uint32_t k = 0; k < 20; ++k) {
      l_rows.push_back({100000 + 20 * h + k, 200000 + h});
      r_rows.push_back({200000 + h, 300000 + 20 * h + k});
    }
  }
  const DrawnIds serial = expect_serial_draws(
      [&](std::size_t threads) { return draw_ids_over_chain(threads, {l_rows, r_rows}, false, 10001); });
  // Every (a, c) is met once, so every match draws.
  EXPECT_EQ(serial.counts, (std::vector<std::uint64_t>{chain + 24000}));
  EXPECT_EQ(serial.drawn, chain + 24000);
}

// One id drawn per match, over enough matches for several groups of
// set-aside batches, with an order-free rule fed between them; the ids
// either last or run out in the second group, while the third is already
// fed and counting: nothing of the third may run, and the ids, rows and
// fault are the serial run's at every thread count. With many groups, the
// early ones are run and freed while later ones are still running.
TEST(ParallelRuleSet, GroupsOfIdBatchesRunInOrderAndNoneRunsPastAFailedOne) {
  constexpr std::size_t kBatch = Bindings::kMaxBatchSize;
  struct Outcome {
    std::vector<std::vector<Row>> tables;
    std::uint64_t ids = 0;
    std::string raised;
  };
  auto run = [&](std::size_t threads, std::uint32_t matches, std::uint64_t start) {
    ScopedThreadCount count(threads);
    Database db;
    const TableId source = add_relation(db, 1);
    const TableId id = db.add_table(
        std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const TableId named = add_relation(db, 2);
    const TableId copied = add_relation(db, 1);
    const CounterId ids = db.add_counter();
    db.counters().set_for_testing(ids, start);
    std::vector<Row> rows;
    for (std::uint32_t i = 0; i < matches; ++i) rows.push_back({i});
    load(db, source, rows);
    RuleSetBuilder builder(db);
    const WriteVal fresh = WriteVal::inc_counter(ids);
    add_rule(builder, "name", {{source, {0}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      const Variable n =
          rb.lookup_or_insert(id, std::vector<QueryEntry>{var(v[0])}, std::span(&fresh, 1), ColumnId(1)).value();
      rb.insert(named, std::vector<QueryEntry>{var(v[0]), var(n)}).value();
    });
    add_rule(builder, "copy", {{source, {0}}}, insert_into(copied, {0}));
    const RuleSet set = std::move(builder).build();
    Outcome out;
    try {
      (void)db.run_rule_set(set, 0);
    } catch (const std::exception& error) {
      out.raised = error.what();
      db.merge_all();
    }
    for (TableId t : {id, named, copied}) out.tables.push_back(rows_of(db, t));
    out.ids = db.counters().read(ids);
    return out;
  };
  struct Case {
    std::size_t groups;
    // The batch whose ids run out, or none.
    std::optional<std::size_t> fault_batch;
  };
  for (const Case& c : {Case{3, std::nullopt}, Case{3, 100}, Case{14, std::nullopt}, Case{14, 13 * 64 + 5}}) {
    SCOPED_TRACE(testing::Message() << c.groups << " groups, fault at " << c.fault_batch.value_or(0));
    // Whole groups of 64 batches and a partial batch.
    const auto matches = static_cast<std::uint32_t>(c.groups * 64 * kBatch + 50);
    const std::uint64_t start = c.fault_batch ? (std::uint64_t{1} << 32) - *c.fault_batch * kBatch + 7 : 0;
    const Outcome serial = run(1, matches, start);
    EXPECT_EQ(serial.raised.empty(), !c.fault_batch) << serial.raised;
    if (c.fault_batch) {
      EXPECT_LT(serial.tables[1].size(), *c.fault_batch * kBatch);
    }
    for (std::size_t threads : {2, 15, 15}) {
      SCOPED_TRACE(threads);
      const Outcome parallel = run(threads, matches, start);
      EXPECT_EQ(parallel.raised, serial.raised);
      EXPECT_EQ(parallel.ids, serial.ids);
      for (std::size_t t = 0; t < serial.tables.size(); ++t) {
        EXPECT_EQ(parallel.tables[t].size(), serial.tables[t].size()) << "table " << t;
        EXPECT_TRUE(parallel.tables[t] == serial.tables[t]) << "table " << t;
      }
    }
  }
}

TEST(ParallelRuleSet, StagesBelowAJoinOnThousandsOfKeysDrawTheSerialIds) {
  // l(a, b), m(b, c), r(c, d): the join on b, over about 3,000 distinct
  // values on either side, is enumerated in chunks, and every chunk goes
  // on below it through a join on c and the bindings of a and d, each
  // with several rows per key; each match draws an id for its (a, d), so
  // the ids and the rows' order show the order of all the matches.
  const std::uint32_t nodes = static_cast<std::uint32_t>(stress_size(3000, 2500));
  const DrawnIds serial = expect_serial_draws([&](std::size_t threads) {
    return draw_ids_over_chain(threads, {seeded_pairs(4 * nodes, nodes, 31), seeded_pairs(4 * nodes, nodes, 32),
                                         seeded_pairs(2 * nodes, nodes, 33)});
  });
  EXPECT_GT(serial.counts[0], 16 * std::size_t{nodes});
  EXPECT_GT(serial.ids.size(), 8 * std::size_t{nodes});
}

TEST(ParallelRuleSet, AChainOfTenThousandAtomsFindsItsMatchesAtBothThreadCounts) {
  // x0 → x1 → ... → xn over the one row (1, 1), then xn → w over 300 rows:
  // 300 matches, one join level per variable. The serial branch runs the
  // plan on a deep stack of its own thread; batches that fill there flush
  // their writes on the calling thread, after the rows staged before the
  // run, as in the parallel branch, so both leave the same scan order.
  const std::uint32_t n = static_cast<std::uint32_t>(stress_size(10000, 1000));
  std::vector<Row> rows_by_threads[2];
  for (std::size_t pass = 0; pass < 2; ++pass) {
    ScopedThreadCount count(pass == 0 ? 1 : 15);
    Database db;
    const TableId one = add_relation(db, 2);
    const TableId fan = add_relation(db, 2);
    const TableId out_table = add_relation(db, 1);
    load(db, one, {{1, 1}});
    std::vector<Row> fan_rows;
    for (std::uint32_t k = 0; k < 300; ++k) fan_rows.push_back({1, 1000 + k});
    load(db, fan, fan_rows);
    add_side_table(db, 20000, 10);
    {
      ExecutionState state(db);
      for (std::uint32_t k = 0; k < 40; ++k) state.stage_insert(out_table, std::vector<Value>{Value(5000 + k)});
    }
    RuleSetBuilder deep(db);
    QueryBuilder qb = deep.new_rule();
    std::vector<Variable> vars;
    for (std::uint32_t i = 0; i <= n + 1; ++i) vars.push_back(qb.new_var());
    for (std::uint32_t i = 0; i < n; ++i) {
      qb.add_atom(one, std::vector<QueryEntry>{var(vars[i]), var(vars[i + 1])}, {}).value();
    }
    qb.add_atom(fan, std::vector<QueryEntry>{var(vars[n]), var(vars[n + 1])}, {}).value();
    RuleBuilder rb = std::move(qb).build();
    rb.insert(out_table, std::vector<QueryEntry>{var(vars[n + 1])}).value();
    std::move(rb).build_with_description("deep");
    const report::RuleSetReport out = db.run_rule_set(std::move(deep).build(), 0);
    EXPECT_EQ(counts_of(out, "deep"), (std::vector<std::uint64_t>{300}));
    rows_by_threads[pass] = rows_of(db, out_table);
    std::set<Row> expect;
    for (std::uint32_t k = 0; k < 300; ++k) expect.insert({1000 + k});
    for (std::uint32_t k = 0; k < 40; ++k) expect.insert({5000 + k});
    EXPECT_EQ(std::set<Row>(rows_by_threads[pass].begin(), rows_by_threads[pass].end()), expect);
  }
  EXPECT_EQ(rows_by_threads[0], rows_by_threads[1]);
}

TEST(ParallelRuleSet, AThrowingExternalFunctionFailsTheRunAndTheNextRunIsWhole) {
  std::vector<Row> after_failure[2];
  for (std::size_t pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ScopedThreadCount count(pass == 0 ? 1 : 15);
    Database db;
    const TableId e = add_relation(db, 2);
    const TableId copy = add_relation(db, 2);
    const std::vector<Row> edges = seeded_pairs(12000, 3000, 11);
    load(db, e, edges);
    const ExternalFunctionId f = db.add_external_function(std::make_unique<Thrower>(300));
    RuleSetBuilder failing(db);
    add_rule(failing, "copy", {{e, {0, 1}}}, insert_into(copy, {1, 0}));
    add_rule(failing, "call", {{e, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      rb.call_external(f, std::vector<QueryEntry>{var(v[0])});
    });
    const RuleSet rules = std::move(failing).build();
    std::string raised;
    try {
      (void)db.run_rule_set(rules, 0);
    } catch (const std::runtime_error& error) {
      raised = error.what();
    }
    EXPECT_EQ(raised, "the external function failed");
    // What the full batches before the failure staged merges alike at both
    // thread counts.
    db.merge_all();
    after_failure[pass] = rows_of(db, copy);
    EXPECT_EQ(after_failure[pass].size(), edges.size() / 128 * 128);

    RuleSetBuilder again(db);
    add_rule(again, "copy", {{e, {0, 1}}}, insert_into(copy, {1, 0}));
    const report::RuleSetReport out = db.run_rule_set(std::move(again).build(), 0);
    EXPECT_EQ(counts_of(out, "copy"), (std::vector<std::uint64_t>{edges.size()}));
    std::set<Row> flipped;
    for (const Row& r : edges) flipped.insert({r[1], r[0]});
    const std::vector<Row> got = rows_of(db, copy);
    EXPECT_EQ(std::set<Row>(got.begin(), got.end()), flipped);
  }
  EXPECT_EQ(after_failure[0], after_failure[1]);
}

// Copies of one cached rule over a stamped table, where the copies that
// cannot match (no row that new, or an empty pushdown) come between those
// that do: each copy keeps its own count and the writes are the same at
// both thread counts, the 15-thread run taking the parallel branch.
TEST(ParallelRuleSet, CopiesThatCannotMatchKeepTheCountsOfTheirNeighbours) {
  constexpr std::uint32_t kPerStamp = 3000;
  struct Copy {
    ScanConstraint extra;
    std::uint64_t matches;
  };
  const ColumnId stamp(1);
  const Copy copies[] = {
      {ScanConstraint::ge_const(stamp, Value(2)), 0},          // past the newest stamp
      {ScanConstraint::ge_const(stamp, Value(1)), kPerStamp},  // the newer half
      {ScanConstraint::lt_const(stamp, Value(0)), 0},          // older than every row
      {ScanConstraint::lt_const(stamp, Value(1)), kPerStamp},  // the older half
      {ScanConstraint::gt_const(stamp, Value(1)), 0},          // after the newest stamp
  };
  std::vector<std::vector<Row>> written;
  for (std::size_t threads : {1, 15}) {
    SCOPED_TRACE(threads);
    ScopedThreadCount count(threads);
    Database db;
    // Keys, then the stamp (the sort column), then a value.
    const TableId f = db.add_table(
        std::make_unique<SortedWritesTable>(1, 3, std::optional<ColumnId>(stamp), std::vector<ColumnId>{}, nullptr),
        "F", {}, {});
    for (std::uint32_t s : {0u, 1u}) {
      {
        ExecutionState state(db);
        for (std::uint32_t k = 0; k < kPerStamp; ++k) {
          state.stage_insert(f, std::vector<Value>{Value(s * kPerStamp + k), Value(s), Value(k % 7)});
        }
      }
      db.merge_all();
    }
    add_side_table(db, 10001, 3);
    const TableId out = add_relation(db, 2);
    auto seen = std::make_shared<std::vector<bool>>();
    const ExternalFunctionId during = db.add_external_function(std::make_unique<DuringJoin>(seen));

    RuleSetBuilder scratch(db);
    QueryBuilder q = scratch.new_rule();
    const Variable x = q.new_var();
    const Variable ts = q.new_var();
    const Variable v = q.new_var();
    const AtomId atom = q.add_atom(f, std::vector<QueryEntry>{var(x), var(ts), var(v)}, {}).value();
    RuleBuilder rb = std::move(q).build();
    rb.call_external(during, std::vector<QueryEntry>{var(x)});
    rb.insert(out, std::vector<QueryEntry>{var(x), var(v)}).value();
    const RuleId id = std::move(rb).build_with_description("r");
    const CachedPlan cached = std::move(scratch).build().cached_plan(id);

    RuleSetBuilder run(db);
    std::vector<std::uint64_t> expected;
    for (const Copy& c : copies) {
      const std::pair<AtomId, ScanConstraint> extra[] = {{atom, c.extra}};
      run.add_cached_rule(cached, extra);
      expected.push_back(c.matches);
    }
    const RuleSet set = std::move(run).build();
    // Only the copies that join have a program to run.
    EXPECT_EQ(set.actions.slot_count(), 2u);
    const report::RuleSetReport report = db.run_rule_set(set, 0);
    EXPECT_EQ(counts_of(report, "r"), expected);
    ASSERT_EQ(seen->size(), 2 * kPerStamp);
    EXPECT_EQ(seen->front(), threads == 1);
    written.push_back(rows_of(db, out));
    EXPECT_EQ(written.back().size(), 2 * kPerStamp);
  }
  EXPECT_EQ(written[0], written[1]);
}

}  // namespace parallel_rule_set_test
}  // namespace sarvik
