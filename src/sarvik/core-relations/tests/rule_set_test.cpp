// Running rule sets: action programs over batches, the serial batch buffer
// and its counts, and whole runs whose results are read back through
// inserts into output tables and calls of a recording function, at 1 and
// at 15 threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/action_batches.h"
#include "sarvik/core-relations/hash_index.h"
#include "sarvik/core-relations/query_builder.h"
#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/tests/rule_set_fixture.h"
#include "sarvik/core-relations/tests/table_rows.h"
#include "sarvik/sarvik-reports/rule_set_report.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace rule_set_test {

using corvane::testing::sanitized_test_run;
using corvane::testing::stress_size;

TEST(RunInstrs, RunsWhileARowIsLiveAndCountsTheSurvivors) {
  Database db;
  const TableId r = add_relation(db, 2);
  auto calls = std::make_shared<std::vector<Row>>();
  const ExternalFunctionId rec = db.add_external_function(std::make_unique<Recorder>(calls, 0));

  struct Case {
    const char* name;
    bool bind_x;
    bool reject_all;
    std::size_t expected;
    std::size_t calls;
  };
  for (const Case& c : {Case{"five matches, no test", true, false, 5, 5}, Case{"no variables: one match", false, false, 1, 1},
                        Case{"first instruction rejects all", true, true, 0, 0}}) {
    SCOPED_TRACE(c.name);
    calls->clear();
    RuleSetBuilder rules(db);
    QueryBuilder qb = rules.new_rule();
    const Variable x = qb.new_var();
    qb.add_atom(r, std::vector<QueryEntry>{var(x), var(x)}, {}).value();
    RuleBuilder rb = std::move(qb).build();
    if (c.reject_all) rb.assert_eq(cst(1), cst(2));
    if (c.bind_x) {
      rb.call_external(rec, std::vector<QueryEntry>{var(x)});
    } else {
      rb.call_external(rec, std::vector<QueryEntry>{cst(7)});
    }
    std::vector<Instr> program(rb.instrs().begin(), rb.instrs().end());

    Bindings batch;
    if (c.bind_x) {
      std::vector<Value> col{Value(1), Value(2), Value(3), Value(4), Value(5)};
      batch.insert(x, col);
    }
    ExecutionState state(db);
    EXPECT_EQ(state.run_instrs(program, batch), c.expected);
    EXPECT_EQ(calls->size(), c.calls);
  }
  // An empty program keeps every match.
  Bindings batch;
  std::vector<Value> col(9, Value(3));
  batch.insert(Variable(0), col);
  ExecutionState state(db);
  EXPECT_EQ(state.run_instrs({}, batch), 9u);
}

TEST(ActionBatches, FullBatchesRunAtOnceAndTheRestAtTheFlush) {
  Database db;
  const TableId r = add_relation(db, 2);
  load(db, r, seeded_pairs(300, 100, 1));
  RuleSetBuilder builder(db);
  add_rule(builder, "a", {{r, {0, 1}}}, no_program);
  add_rule(builder, "b", {{r, {0, 1}}}, no_program);
  const RuleSet rules = std::move(builder).build();
  const Variable x(0), y(1);

  struct Case {
    std::size_t pushed, before_flush;
  };
  for (const Case& c : {Case{127, 0}, Case{128, 128}, Case{300, 256}}) {
    SCOPED_TRACE(c.pushed);
    MatchCounter counter(rules.actions.slot_count());
    InPlaceActionBuffer buffer(rules, counter);
    ExecutionState state(db);
    DenseIdMap<Variable, Value> match;
    for (std::size_t i = 0; i < c.pushed; ++i) {
      match.insert(x, Value::from_usize(i));
      match.insert(y, Value(1));
      buffer.push_bindings(ActionId(0), match, state);
    }
    EXPECT_EQ(counter.read(ActionId(0)), c.before_flush);
    buffer.flush(state);
    EXPECT_EQ(counter.read(ActionId(0)), c.pushed);
    EXPECT_EQ(counter.read(ActionId(1)), 0u);
  }
}

TEST(ActionBatches, TheFlushRunsProgramsInActionOrder) {
  Database db;
  const TableId r = add_relation(db, 2);
  auto calls = std::make_shared<std::vector<Row>>();
  const ExternalFunctionId rec = db.add_external_function(std::make_unique<Recorder>(calls, 0));
  RuleSetBuilder builder(db);
  for (std::uint32_t tag : {10u, 11u}) {
    add_rule(builder, "r", {{r, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      rb.call_external(rec, std::vector<QueryEntry>{cst(tag), var(v[0])});
    });
  }
  const RuleSet rules = std::move(builder).build();
  MatchCounter counter(rules.actions.slot_count());
  InPlaceActionBuffer buffer(rules, counter);
  ExecutionState state(db);
  DenseIdMap<Variable, Value> match;
  match.insert(Variable(0), Value(5));
  match.insert(Variable(1), Value(6));
  buffer.push_bindings(ActionId(1), match, state);
  buffer.push_bindings(ActionId(0), match, state);
  EXPECT_TRUE(calls->empty());
  buffer.flush(state);
  EXPECT_EQ(*calls, (std::vector<Row>{{10, 5}, {11, 5}}));
  // A flushed buffer has nothing left to run.
  buffer.flush(state);
  EXPECT_EQ(calls->size(), 2u);
}

TEST(RunRuleSet, AnEmptySetReportsNothingAndMergesNothing) {
  Database db;
  const TableId r = add_relation(db, 2);
  {
    ExecutionState state(db);
    state.stage_insert(r, std::vector<Value>{Value(1), Value(2)});
  }
  const RuleSet rules = RuleSetBuilder(db).build();
  const report::RuleSetReport out = db.run_rule_set(rules, 1);
  EXPECT_FALSE(out.changed);
  EXPECT_TRUE(out.rule_reports.empty());
  EXPECT_TRUE(out.search_and_apply_time.is_zero());
  EXPECT_TRUE(out.merge_time.is_zero());
  EXPECT_TRUE(rows_of(db, r).empty());
  EXPECT_TRUE(db.merge_all());
}

TEST(RunRuleSet, ReportsCountsPerRuleInRuleOrderUnderSharedNames) {
  // A side table of 20,000 rows sends the 15-thread runs into the
  // parallel branch, whose rule tasks fill their own report slots.
  for (std::size_t side : {0, 20000}) {
    for (std::size_t threads : {1, 15}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, side table of " << side);
      ScopedThreadCount count(threads);
      Database db;
      const TableId r = add_relation(db, 2);
      const TableId s = add_relation(db, 2);
      const TableId empty = add_relation(db, 2);
      load(db, r, seeded_pairs(300, 100, 2));
      load(db, s, seeded_pairs(5, 100, 3));
      add_side_table(db, side, 7);
      RuleSetBuilder builder(db);
      add_rule(builder, "same", {{r, {0, 1}}}, no_program);
      add_rule(builder, "other", {{empty, {0, 1}}}, no_program);
      add_rule(builder, "same", {{s, {0, 1}}}, no_program);
      // A rule without variables fires once when its row exists.
      const Row first = rows_of(db, s)[0];
      add_rule(builder, "const", {{s, {first[0] + 100, first[1] + 100}}}, no_program);
      const RuleSet rules = std::move(builder).build();

      const report::RuleSetReport out = db.run_rule_set(rules, 0);
      std::vector<std::string> names;
      for (const auto& [name, reports] : out.rule_reports) names.push_back(name);
      EXPECT_EQ(names, (std::vector<std::string>{"same", "other", "const"}));
      EXPECT_EQ(counts_of(out, "same"), (std::vector<std::uint64_t>{300, 5}));
      EXPECT_EQ(counts_of(out, "other"), (std::vector<std::uint64_t>{0}));
      EXPECT_EQ(counts_of(out, "const"), (std::vector<std::uint64_t>{1}));
      EXPECT_FALSE(out.changed);
      for (const auto& [name, reports] : out.rule_reports) {
        for (const report::RuleReport& rr : reports) EXPECT_FALSE(rr.plan.has_value());
      }
      // A report level above 0 adds each rule's plan.
      const report::RuleSetReport described = db.run_rule_set(rules, 1);
      EXPECT_TRUE(described.rule_reports.at("other")[0].plan.has_value());
      EXPECT_EQ(counts_of(described, "same"), (std::vector<std::uint64_t>{300, 5}));
    }
  }
}

// The edges' triangles, 3-paths and constant stars, through adjacency
// lists.
struct Reference {
  std::set<Row> triangles, paths, stars;
};

Reference reference(const std::vector<Row>& edges, std::uint32_t hub) {
  std::map<std::uint32_t, std::vector<std::uint32_t>> next;
  std::set<Row> edge_set(edges.begin(), edges.end());
  for (const Row& e : edges) next[e[0]].push_back(e[1]);
  const auto succ = [&](std::uint32_t x) { return next.count(x) ? next.at(x) : std::vector<std::uint32_t>{}; };
  Reference out;
  for (const Row& a : edges) {
    for (std::uint32_t z : succ(a[1])) {
      if (edge_set.count({z, a[0]})) out.triangles.insert({a[0], a[1], z});
      for (std::uint32_t w : succ(z)) out.paths.insert({a[0], a[1], z, w});
    }
    // hub -> y and y -> y
    if (a[0] == hub && edge_set.count({a[1], a[1]})) out.stars.insert({a[1]});
  }
  return out;
}

TEST(RunRuleSet, InsertsMatchesIdenticallyAtOneAndFifteenThreads) {
  // 12,000 edges over 3,000 nodes; a tenth of both under the sanitizers,
  // where a side table keeps the 15-thread run parallel.
  const std::uint32_t nodes = static_cast<std::uint32_t>(stress_size(3000, 300));
  std::vector<Row> edges = seeded_pairs(4 * nodes, nodes, 4);
  // Loops for the star's repeated variable.
  for (std::uint32_t y = 0; y < nodes; y += 7) edges.push_back({y, y});
  const std::uint32_t hub = edges[0][0];
  const Reference expect = reference(edges, hub);
  std::vector<std::vector<Row>> outputs[2];
  std::vector<std::uint64_t> counts[2];
  std::vector<std::uint64_t> bare_counts[2];
  for (std::size_t pass = 0; pass < 2; ++pass) {
    ScopedThreadCount count(pass == 0 ? 1 : 15);
    for (bool with_program : {true, false}) {
      Database db;
      const TableId e = add_relation(db, 2);
      const TableId tri = add_relation(db, 3);
      const TableId path = add_relation(db, 4);
      const TableId star = add_relation(db, 1);
      load(db, e, edges);
      add_side_table(db, sanitized_test_run() ? 10001 : 0, 12);
      RuleSetBuilder builder(db);
      auto program = [&](TableId out, std::vector<std::size_t> cols) {
        return with_program ? std::function<void(RuleBuilder&, const std::vector<Variable>&)>(insert_into(out, cols))
                            : no_program;
      };
      add_rule(builder, "triangle", {{e, {0, 1}}, {e, {1, 2}}, {e, {2, 0}}}, program(tri, {0, 1, 2}));
      add_rule(builder, "path", {{e, {0, 1}}, {e, {1, 2}}, {e, {2, 3}}}, program(path, {0, 1, 2, 3}));
      add_rule(builder, "star", {{e, {hub + 100, 0}}, {e, {0, 0}}}, program(star, {0}));
      const RuleSet rules = std::move(builder).build();
      const report::RuleSetReport out = db.run_rule_set(rules, 0);
      const std::vector<std::uint64_t> got{counts_of(out, "triangle")[0], counts_of(out, "path")[0],
                                           counts_of(out, "star")[0]};
      EXPECT_EQ(out.changed, with_program);
      if (!with_program) {
        bare_counts[pass] = got;
        continue;
      }
      EXPECT_EQ(got, (std::vector<std::uint64_t>{expect.triangles.size(), expect.paths.size(), expect.stars.size()}));
      counts[pass] = got;
      for (TableId t : {tri, path, star}) outputs[pass].push_back(rows_of(db, t));
      const auto as_set = [](const std::vector<Row>& rows) { return std::set<Row>(rows.begin(), rows.end()); };
      EXPECT_EQ(as_set(outputs[pass][0]), expect.triangles);
      EXPECT_EQ(as_set(outputs[pass][1]), expect.paths);
      EXPECT_EQ(as_set(outputs[pass][2]), expect.stars);
      // Nothing new on a second run.
      EXPECT_FALSE(db.run_rule_set(rules, 0).changed);
    }
  }
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_EQ(bare_counts[0], bare_counts[1]);
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(RunRuleSet, AStoppedRunStillRunsPendingBatchesAndMerges) {
  // At 15 threads the side table makes the run parallel: the actions then
  // follow the search, and the stop still cuts the feed at the same match.
  for (std::size_t threads : {1, 15}) {
    SCOPED_TRACE(threads);
    ScopedThreadCount count(threads);
    Database db;
    const TableId r = add_relation(db, 2);
    const TableId s = add_relation(db, 2);
    const TableId out_table = add_relation(db, 2);
    load(db, r, seeded_pairs(200, 100, 5));
    load(db, s, seeded_pairs(5, 100, 6));
    add_side_table(db, threads == 1 ? 0 : 20000, 7);
    auto calls = std::make_shared<std::vector<Row>>();
    const ExternalFunctionId rec = db.add_external_function(std::make_unique<Recorder>(calls, 1));
    RuleSetBuilder builder(db);
    add_rule(builder, "pending", {{s, {0, 1}}}, insert_into(out_table, {0, 1}));
    add_rule(builder, "stops", {{r, {0, 1}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      rb.call_external(rec, std::vector<QueryEntry>{var(v[0]), var(v[1])});
    });
    add_rule(builder, "after", {{s, {0, 1}}}, no_program);
    const RuleSet rules = std::move(builder).build();

    const report::RuleSetReport out = db.run_rule_set(rules, 0);
    // The first full batch of "stops" sets the flag: the join ends, the
    // later rule finds nothing, and the pending batch of the first still runs.
    EXPECT_EQ(counts_of(out, "stops"), (std::vector<std::uint64_t>{128}));
    EXPECT_EQ(calls->size(), 128u);
    EXPECT_EQ(counts_of(out, "after"), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(counts_of(out, "pending"), (std::vector<std::uint64_t>{5}));
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(rows_of(db, out_table), rows_of(db, s));
    // The next run has a stop flag of its own (the recorder stops only once).
    const report::RuleSetReport again = db.run_rule_set(rules, 0);
    EXPECT_EQ(counts_of(again, "stops"), (std::vector<std::uint64_t>{200}));
    EXPECT_EQ(counts_of(again, "after"), (std::vector<std::uint64_t>{5}));
  }
}

// A rule over two atoms of one table whose program first requires two of
// their variables to differ, drawing an id per surviving match, and a
// second rule drawing from the same counter over a relation of its own.
// The first rule's full batches draw during its join, those of the second
// during its own, and both last batches at the flush, so the ids each
// match draws follow where the first rule's batches were cut. Every shape
// runs with the check first, where a row the join pairs with itself may be
// counted without its match, and behind a check the join does not look
// past (x = x), where every match is made; both must draw the same ids at
// 1 and at 15 threads.
TEST(RunRuleSet, MatchesOfARowWithItselfLeftOutStillCutTheBatches) {
  struct Shape {
    const char* what;
    std::vector<AtomSpec> atoms;
    std::size_t l, r;
  };
  // f's rows: groups of 1 to 4 rows under one first column, most of one
  // (as most rows of a congruence search have no partner), and a second
  // column shared by every fifth group's first row and an extra row.
  std::vector<Row> rows;
  const std::uint32_t sizes[] = {1, 1, 1, 2, 1, 3, 1, 1, 4};
  for (std::uint32_t a = 0; a < 300; ++a) {
    for (std::uint32_t j = 0; j < sizes[a % 9]; ++j) rows.push_back({a, 1000 + 7 * a + j});
    if (a % 5 == 0) rows.push_back({5000 + a, 1000 + 7 * a});
  }
  struct Data {
    const char* what;
    std::vector<Row> rows;
  };
  // Pairs over a few values, with loops: chains and crossings meet.
  std::vector<Row> graph = seeded_pairs(400, 40, 3);
  for (std::uint32_t y = 0; y < 40; y += 3) graph.push_back({y, y});
  const Data datas[] = {{"groups", rows}, {"graph", graph}, {"one row", {{3, 4}}}};
  const TableId f{0};
  const Shape shapes[] = {
      // Equal first columns, the second ones differing: every row is
      // paired with itself.
      {"same first column", {{f, {0, 1}}, {f, {0, 2}}}, 1, 2},
      // The same on the second column.
      {"same second column", {{f, {0, 1}}, {f, {2, 1}}}, 0, 2},
      // No variable in common: the atoms meet one row only in a table of
      // one row.
      {"no shared variable", {{f, {0, 1}}, {f, {2, 3}}}, 1, 3},
      // A chain (the shared variable in two columns): a row is paired
      // with itself only where its columns are equal.
      {"chain", {{f, {0, 1}}, {f, {1, 2}}}, 0, 2},
      // The differing variables in different columns.
      {"crossed", {{f, {0, 1}}, {f, {2, 0}}}, 1, 2},
  };
  struct Outcome {
    std::vector<Row> pairs, others;
    std::uint64_t ids = 0;
    std::vector<std::uint64_t> counts;
    bool operator==(const Outcome&) const = default;
  };
  auto run = [&](const Shape& shape, const std::vector<Row>& f_rows, std::size_t threads, bool seen) {
    ScopedThreadCount count(threads);
    Database db;
    EXPECT_EQ(add_relation(db, 2), f);
    const TableId source = add_relation(db, 1);
    const TableId pair_ids = db.add_table(
        std::make_unique<SortedWritesTable>(2, 3, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const TableId other_ids = db.add_table(
        std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const CounterId ids = db.add_counter();
    load(db, f, f_rows);
    std::vector<Row> source_rows;
    for (std::uint32_t i = 0; i < 200; ++i) source_rows.push_back({i});
    load(db, source, source_rows);
    add_side_table(db, threads == 1 ? 0 : 20000, 9);
    RuleSetBuilder builder(db);
    const WriteVal fresh = WriteVal::inc_counter(ids);
    add_rule(builder, "pairs", shape.atoms, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      if (!seen) rb.assert_eq(var(v[shape.l]), var(v[shape.l]));
      rb.assert_ne(var(v[shape.l]), var(v[shape.r]));
      (void)rb.lookup_or_insert(pair_ids, std::vector<QueryEntry>{var(v[shape.l]), var(v[shape.r])},
                                std::span(&fresh, 1), ColumnId(2))
          .value();
    });
    add_rule(builder, "others", {{source, {0}}}, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      (void)rb.lookup_or_insert(other_ids, std::vector<QueryEntry>{var(v[0])}, std::span(&fresh, 1), ColumnId(1))
          .value();
    });
    const RuleSet set = std::move(builder).build();
    const report::RuleSetReport report = db.run_rule_set(set, 0);
    return Outcome{rows_of(db, pair_ids), rows_of(db, other_ids), db.counters().read(ids),
                   {counts_of(report, "pairs")[0], counts_of(report, "others")[0]}};
  };
  for (const Data& data : datas) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(testing::Message() << data.what << ", " << shape.what);
      const Outcome all = run(shape, data.rows, 1, false);
      EXPECT_EQ(all.others.size(), 200u);
      for (std::size_t threads : {1, 15}) {
        SCOPED_TRACE(threads);
        EXPECT_TRUE(run(shape, data.rows, threads, true) == all);
      }
    }
  }
}

// A pair stage over two nodes of many rows each (the rows of f and of g
// under one bound first column) finds its matches in one order whether
// the serial run reads both nodes or the parallel run indexes them: the
// side of fewer distinct second columns enumerated, the second atom on a
// tie, its values in the index's order, the rows under each in row order.
// Fresh ids drawn per match show that order. Groups hold more rows on
// either side or as many, second columns repeat within a group, and some
// groups share no second column at all.
TEST(RunRuleSet, APairStageOverTwoGroupsMatchesInOneOrderAtOneAndFifteenThreads) {
  std::mt19937 gen(1);
  std::vector<Row> f_rows;
  std::vector<Row> g_rows;
  for (std::uint32_t x = 0; x < 120; ++x) {
    const std::uint32_t n = 2 + gen() % 40;
    const std::uint32_t spread = 1 + gen() % (2 * n);
    std::vector<std::uint32_t> ys;
    for (std::uint32_t j = 0; j < n; ++j) ys.push_back(500 + static_cast<std::uint32_t>(gen() % spread));
    for (std::uint32_t j = 0; j < n; ++j) f_rows.push_back({x, ys[j], 10000 + j});
    // g's group: f's values in reverse (as many, first met in another
    // order), f's with one more, or values of its own.
    if (x % 3 == 0) std::reverse(ys.begin(), ys.end());
    if (x % 3 == 1) ys.push_back(500 + 2 * n);
    if (x % 3 == 2) {
      for (std::uint32_t& y : ys) y = 500 + static_cast<std::uint32_t>(gen() % spread);
    }
    for (std::uint32_t j = 0; j < ys.size(); ++j) g_rows.push_back({x, ys[j], 10000 + j});
  }
  struct Shape {
    const char* what;
    std::vector<AtomSpec> atoms;
    bool distinct;
  };
  const TableId f{0};
  const TableId g{1};
  const Shape shapes[] = {
      // Two tables: either side may have fewer values.
      {"f against g", {{f, {0, 1, 2}}, {g, {0, 1, 3}}}, false},
      {"g against f", {{g, {0, 1, 2}}, {f, {0, 1, 3}}}, false},
      // One table with itself, the matches of a row with itself rejected
      // first thing: equal counts, and rows paired with themselves.
      {"f against itself", {{f, {0, 1, 2}}, {f, {0, 1, 3}}}, true},
      // A constant third column on one side narrows its groups.
      {"f against g's rows of one third column", {{f, {0, 1, 2}}, {g, {0, 1, 10103}}}, false},
  };
  auto run = [&](const Shape& shape, std::size_t threads) {
    ScopedThreadCount count(threads);
    Database db;
    EXPECT_EQ(add_relation(db, 3), f);
    EXPECT_EQ(add_relation(db, 3), g);
    const TableId pair_ids = db.add_table(
        std::make_unique<SortedWritesTable>(2, 3, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const CounterId ids = db.add_counter();
    load(db, f, f_rows);
    load(db, g, g_rows);
    add_side_table(db, threads == 1 ? 0 : 20000, 11);
    RuleSetBuilder builder(db);
    const WriteVal fresh = WriteVal::inc_counter(ids);
    add_rule(builder, "pairs", shape.atoms, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      const Variable last = v.size() > 3 ? v[3] : v[1];
      if (shape.distinct) rb.assert_ne(var(v[2]), var(last));
      (void)rb.lookup_or_insert(pair_ids, std::vector<QueryEntry>{var(v[2]), var(last)}, std::span(&fresh, 1),
                                ColumnId(2))
          .value();
    });
    const RuleSet set = std::move(builder).build();
    const report::RuleSetReport report = db.run_rule_set(set, 0);
    return std::pair{rows_of(db, pair_ids), counts_of(report, "pairs")[0]};
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto serial = run(shape, 1);
    EXPECT_GT(serial.first.size(), 50u);
    EXPECT_TRUE(run(shape, 15) == serial);
  }
}

// A stage of three scans, one table's node under a bound first column
// read by two of them (as a recorded pair's proof rows are read for both
// of its sides), finds its matches in one order whether the serial run
// reads the nodes or the parallel run indexes them: the side of fewest
// second columns enumerated, the first of equal ones, its values in the
// index's order, the rows under each in row order. Fresh ids drawn per
// match show that order. Under a first column the pending side holds
// one, a few or many second columns (the larger side then only counted
// as far as showing it has more, and kept under the pending values), in
// some groups the proof rows hold fewer second columns than the pending
// ones, or the same ones first met in another order, and some pending
// rows meet no proof row at all.
TEST(RunRuleSet, AStageOfThreeScansOverOneNodeTwiceMatchesInOneOrderAtOneAndFifteenThreads) {
  std::mt19937 gen(3);
  std::vector<Row> pending;
  std::vector<Row> pending_later;
  std::vector<Row> proofs;
  std::uint32_t proof = 100000;
  // Values of one shard: where both sides hold the same few of them, only
  // first appearance orders them, and it differs between the sides.
  std::vector<std::uint32_t> one_shard;
  for (std::uint32_t y = 20000; one_shard.size() < 3; ++y) {
    if (ValueIndex::sharded_shard_of(Value(y)) == ValueIndex::sharded_shard_of(Value(20000))) one_shard.push_back(y);
  }
  for (std::uint32_t x = 0; x < 240; ++x) {
    if (x % 5 == 1) {
      for (const std::uint32_t y : one_shard) proofs.push_back({x, y, proof++});
      // The last value's row is loaded first, so that it comes first.
      pending.push_back({x, one_shard.back(), 7000});
      for (std::size_t j = 0; j + 1 < one_shard.size(); ++j) pending_later.push_back({x, one_shard[j], 7000});
      continue;
    }
    // Second columns of the proof rows under x: few and repeated, or many.
    const std::uint32_t ys = x % 4 == 0 ? 1 + gen() % 3 : 20 + gen() % 60;
    const std::uint32_t rows = x % 4 == 0 ? 3 + gen() % 6 : ys + gen() % 60;
    for (std::uint32_t j = 0; j < rows; ++j) proofs.push_back({x, 1000 + static_cast<std::uint32_t>(gen() % ys), proof++});
    // Pending rows under x: one second column, a few, or more than a
    // list holds; one in seven meets no proof row.
    const std::uint32_t n = x % 3 == 0 ? 1 : x % 3 == 1 ? 2 + gen() % 10 : 17 + gen() % 40;
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint32_t y = j % 7 == 6 ? 999 : 1000 + static_cast<std::uint32_t>(gen() % (ys + 2));
      pending.push_back({x, y, 7000 + j});
    }
  }
  auto run = [&](std::size_t threads) {
    ScopedThreadCount count(threads);
    Database db;
    const TableId p = add_relation(db, 3);
    const TableId v = add_relation(db, 3);
    const TableId ids_of = db.add_table(
        std::make_unique<SortedWritesTable>(3, 4, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const CounterId ids = db.add_counter();
    load(db, p, pending);
    load(db, p, pending_later);
    load(db, v, proofs);
    add_side_table(db, threads == 1 ? 0 : 20000, 5);
    // Variables: 0 first column, 1 second, 2 the pending row's own, 3 and
    // 4 the two proofs.
    const std::vector<AtomSpec> atoms{{p, {0, 1, 2}}, {v, {0, 1, 3}}, {v, {0, 1, 4}}};
    RuleSetBuilder builder(db);
    const WriteVal fresh = WriteVal::inc_counter(ids);
    add_rule(builder, "joined", atoms, [&](RuleBuilder& rb, const std::vector<Variable>& vars) {
      (void)rb.lookup_or_insert(ids_of, std::vector<QueryEntry>{var(vars[2]), var(vars[3]), var(vars[4])},
                                std::span(&fresh, 1), ColumnId(3))
          .value();
    });
    const RuleSet set = std::move(builder).build();
    const report::RuleSetReport report = db.run_rule_set(set, 0);
    return std::pair{rows_of(db, ids_of), counts_of(report, "joined")[0]};
  };
  const auto serial = run(1);
  EXPECT_GT(serial.first.size(), 2000u);
  EXPECT_TRUE(run(15) == serial);
}

// A first stage of thousands of keys is cut into chunks at 15 threads, and
// each chunk runs the stages below it at every match, as the serial run
// does: pair stages read from their nodes, a last level bound to a
// constant, and a hub whose hundreds of edges lie under one key of one
// chunk. Fresh ids drawn per match show the order, which must be the
// serial one.
TEST(RunRuleSet, StagesBelowAChunkedStageMatchInOneOrderAtOneAndFifteenThreads) {
  const std::uint32_t nodes = static_cast<std::uint32_t>(stress_size(4000, 2500));
  const std::vector<Row> seeded = seeded_pairs(2 * nodes, nodes, 9);
  std::set<Row> edge_set(seeded.begin(), seeded.end());
  const std::uint32_t hub = 3;
  const std::uint32_t sink = 5;
  for (std::uint32_t y = 0; y < nodes; y += 9) edge_set.insert({hub, y});
  for (std::uint32_t y = 0; y < nodes; y += 5) edge_set.insert({y, sink});
  for (std::size_t i = 0; i < seeded.size(); i += 3) edge_set.insert({seeded[i][1], seeded[i][0]});
  const std::vector<Row> edges(edge_set.begin(), edge_set.end());
  struct Shape {
    const char* what;
    std::vector<AtomSpec> atoms;
  };
  const TableId e{0};
  const Shape shapes[] = {
      {"a path of three edges", {{e, {0, 1}}, {e, {1, 2}}, {e, {2, 3}}}},
      {"a path into one sink", {{e, {0, 1}}, {e, {1, 2}}, {e, {2, 100 + sink}}}},
      {"an edge, its reverse and a third edge", {{e, {0, 1}}, {e, {1, 0}}, {e, {1, 2}}}},
  };
  auto run = [&](const Shape& shape, std::size_t threads) {
    ScopedThreadCount count(threads);
    Database db;
    EXPECT_EQ(add_relation(db, 2), e);
    const TableId ids_of = db.add_table(
        std::make_unique<SortedWritesTable>(4, 5, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const CounterId ids = db.add_counter();
    load(db, e, edges);
    add_side_table(db, threads == 1 ? 0 : 20000, 13);
    RuleSetBuilder builder(db);
    const WriteVal fresh = WriteVal::inc_counter(ids);
    add_rule(builder, "paths", shape.atoms, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      std::vector<QueryEntry> key;
      for (std::size_t i = 0; i < 4; ++i) key.push_back(var(v[std::min(i, v.size() - 1)]));
      (void)rb.lookup_or_insert(ids_of, key, std::span(&fresh, 1), ColumnId(4)).value();
    });
    const RuleSet set = std::move(builder).build();
    const report::RuleSetReport report = db.run_rule_set(set, 0);
    return std::pair{rows_of(db, ids_of), counts_of(report, "paths")[0]};
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto serial = run(shape, 1);
    EXPECT_GT(serial.first.size(), 1000u);
    EXPECT_TRUE(run(shape, 15) == serial);
  }
}

// A first stage fused over thousands of cover rows is cut into chunks of
// rows at 15 threads, each run as a task that descends at every match:
// a cover of one atom alone, one intersected with a second atom, and one
// whose rows a constant column leaves scattered (a listed subset), each
// with rows whose matches fail below. Fresh ids drawn per match show the
// order, which must be the serial one, and the report shows the stage is
// the fused one.
TEST(RunRuleSet, AFusedFirstStageOverManyRowsMatchesInOneOrderAtOneAndFifteenThreads) {
  const std::uint32_t n = static_cast<std::uint32_t>(stress_size(6000, 4000));
  std::mt19937 gen(17);
  std::vector<Row> f_rows;
  std::vector<Row> g_rows;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Two rows in three have 5 in their middle column, the rest 6.
    f_rows.push_back({i, i % 3 == 2 ? 6u : 5u, static_cast<std::uint32_t>(gen() % (n / 3))});
  }
  // g holds about half of f's last columns, most several times over, in
  // more rows than f.
  for (std::uint32_t z = 0; z < n / 3; z += 1 + gen() % 2) {
    for (std::uint32_t k = 0; k < 2 + z % 7; ++k) g_rows.push_back({z, 90000 + k});
  }
  struct Shape {
    const char* what;
    std::vector<AtomSpec> atoms;
    std::uint8_t strategy;
  };
  const TableId f{0};
  const TableId g{1};
  const Shape shapes[] = {
      {"one atom's rows", {{f, {0, 1, 2}}}, 2},
      {"rows of one middle column", {{f, {0, 105, 2}}}, 2},
      {"rows intersected with a larger atom", {{f, {0, 1, 2}}, {g, {2, 3}}}, 1},
      {"rows of one middle column intersected with a larger atom", {{f, {0, 105, 2}}, {g, {2, 3}}}, 1},
  };
  auto run = [&](const Shape& shape, std::size_t threads) {
    ScopedThreadCount count(threads);
    Database db;
    EXPECT_EQ(add_relation(db, 3), f);
    EXPECT_EQ(add_relation(db, 2), g);
    const TableId ids_of = db.add_table(
        std::make_unique<SortedWritesTable>(2, 3, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const CounterId ids = db.add_counter();
    load(db, f, f_rows);
    load(db, g, g_rows);
    add_side_table(db, threads == 1 ? 0 : 20000, 19);
    RuleSetBuilder builder(db);
    const WriteVal fresh = WriteVal::inc_counter(ids);
    add_rule(builder, "covered", shape.atoms, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      (void)rb.lookup_or_insert(ids_of, std::vector<QueryEntry>{var(v[0]), var(v.back())}, std::span(&fresh, 1),
                                ColumnId(2))
          .value();
    }, shape.strategy);
    const RuleSet set = std::move(builder).build();
    const report::RuleSetReport report = db.run_rule_set(set, 1);
    const report::RuleReport& rule = report.rule_reports.at("covered")[0];
    EXPECT_TRUE(rule.plan && std::holds_alternative<report::FusedIntersect>(std::get<0>(rule.plan->stages.at(0))));
    return std::pair{rows_of(db, ids_of), rule.num_matches};
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto serial = run(shape, 1);
    EXPECT_GT(serial.first.size(), 2048u);
    EXPECT_TRUE(run(shape, 15) == serial);
  }
}

// A one-scan stage of thousands of keys below a stage of a few is cut into
// chunks at 15 threads, each run as a task that descends at every match,
// as a rewrite over every term of a type is: the terms of each type, those
// of one last column (a listed subset), and those of the types of one
// second column. A second rule over the large atoms sends the run into
// the parallel branch. Fresh ids drawn per match show the order, which
// must be the serial one.
TEST(RunRuleSet, AOneScanStageOfThousandsOfKeysMatchesInOneOrderAtOneAndFifteenThreads) {
  constexpr std::uint32_t n = 9000;
  std::mt19937 gen(23);
  // Each term once, of one of two types, with a last column of 0 or 1.
  std::vector<Row> typed;
  for (std::uint32_t t = 0; t < n; ++t) typed.push_back({t, 50 + static_cast<std::uint32_t>(gen() % 2), t % 2});
  const std::vector<Row> types{{50, 7}, {51, 8}, {53, 7}};
  std::vector<Row> marks;
  for (std::uint32_t t = 0; t < n; t += 1 + gen() % 4) marks.push_back({t, 60 + t % 5});
  struct Shape {
    const char* what;
    std::vector<AtomSpec> atoms;
  };
  const TableId terms{0};
  const TableId kinds{1};
  const TableId marked{2};
  const Shape shapes[] = {
      {"every term of a type", {{terms, {0, 1, 3}}, {kinds, {1, 2}}}},
      {"the terms of one last column", {{terms, {0, 1, 101}}, {kinds, {1, 2}}}},
      {"the terms of types of one second column", {{terms, {0, 1, 3}}, {kinds, {1, 107}}}},
  };
  auto run = [&](const Shape& shape, std::size_t threads) {
    ScopedThreadCount count(threads);
    Database db;
    EXPECT_EQ(add_relation(db, 3), terms);
    EXPECT_EQ(add_relation(db, 2), kinds);
    EXPECT_EQ(add_relation(db, 2), marked);
    const TableId ids_of = db.add_table(
        std::make_unique<SortedWritesTable>(2, 3, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const CounterId ids = db.add_counter();
    load(db, terms, typed);
    load(db, kinds, types);
    load(db, marked, marks);
    add_side_table(db, threads == 1 ? 0 : 20000, 29);
    RuleSetBuilder builder(db);
    const WriteVal fresh = WriteVal::inc_counter(ids);
    add_rule(builder, "typed", shape.atoms, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      (void)rb.lookup_or_insert(ids_of, std::vector<QueryEntry>{var(v[0]), var(v[1])}, std::span(&fresh, 1),
                                ColumnId(2))
          .value();
    });
    add_rule(builder, "marked", {{terms, {0, 1, 2}}, {marked, {0, 3}}}, no_program);
    const RuleSet set = std::move(builder).build();
    const report::RuleSetReport report = db.run_rule_set(set, 1);
    const report::RuleReport& rule = report.rule_reports.at("typed")[0];
    return std::pair{rows_of(db, ids_of), rule.num_matches};
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto serial = run(shape, 1);
    EXPECT_GT(serial.first.size(), 2048u);
    EXPECT_TRUE(run(shape, 15) == serial);
  }
}

// A pair stage below a stage of a few keys, both of whose nodes are rows a
// key picked out of their tables, is answered by reading the two nodes at
// 15 threads as at one, its thousands of common values then cut into
// chunks run as tasks: two tables' rows of one group, those of one third
// column on one side, and one table's rows of a group paired with each
// other but themselves. Fresh ids drawn per match show the order, which
// must be the serial one.
TEST(RunRuleSet, APairStageReadFromTwoNodesMatchesInOneOrderAtOneAndFifteenThreads) {
  std::mt19937 gen(31);
  // Three groups interleaved, so that a group's rows are a list; the
  // second column repeats within a group, and in b most third columns
  // are 7.
  std::vector<Row> a_rows;
  std::vector<Row> b_rows;
  for (std::uint32_t i = 0; i < 24000; ++i) {
    const std::uint32_t g = i % 3;
    a_rows.push_back({g, 1000 + static_cast<std::uint32_t>(gen() % 5000), i});
    if (i % 4 != 1) b_rows.push_back({g, 1000 + static_cast<std::uint32_t>(gen() % 6000), i % 5 == 0 ? i : 7u});
  }
  struct Shape {
    const char* what;
    std::vector<AtomSpec> atoms;
    bool distinct;
  };
  const TableId k{0};
  const TableId a{1};
  const TableId b{2};
  const Shape shapes[] = {
      {"two tables' rows of a group", {{k, {0}}, {a, {0, 1, 2}}, {b, {0, 1, 3}}}, false},
      {"rows of one third column on one side", {{k, {0}}, {a, {0, 1, 2}}, {b, {0, 1, 107}}}, false},
      {"one table's rows of a group with each other", {{k, {0}}, {a, {0, 1, 2}}, {a, {0, 1, 3}}}, true},
  };
  auto run = [&](const Shape& shape, std::size_t threads) {
    ScopedThreadCount count(threads);
    Database db;
    EXPECT_EQ(add_relation(db, 1), k);
    EXPECT_EQ(add_relation(db, 3), a);
    EXPECT_EQ(add_relation(db, 3), b);
    const TableId ids_of = db.add_table(
        std::make_unique<SortedWritesTable>(3, 4, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const CounterId ids = db.add_counter();
    load(db, k, {{0}, {2}});
    load(db, a, a_rows);
    load(db, b, b_rows);
    RuleSetBuilder builder(db);
    const WriteVal fresh = WriteVal::inc_counter(ids);
    add_rule(builder, "grouped", shape.atoms, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
      const Variable last = v.size() > 3 ? v[3] : v[1];
      if (shape.distinct) rb.assert_ne(var(v[2]), var(last));
      (void)rb.lookup_or_insert(ids_of, std::vector<QueryEntry>{var(v[1]), var(v[2]), var(last)},
                                std::span(&fresh, 1), ColumnId(3))
          .value();
    });
    const RuleSet set = std::move(builder).build();
    const report::RuleSetReport report = db.run_rule_set(set, 0);
    return std::pair{rows_of(db, ids_of), counts_of(report, "grouped")[0]};
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto serial = run(shape, 1);
    EXPECT_GT(serial.first.size(), 2000u);
    EXPECT_TRUE(run(shape, 15) == serial);
  }
}

// Rules whose atoms narrow to the same thousands of rows of one table share
// the index over them, and rules whose nodes are other rows of the same
// size do not: groups of 8,000 interleaved rows of a, met by each rule
// through its group's constant and joined on their second column with b
// or with c. Fresh ids drawn per match show the order, which must be the
// serial one at 15 threads, where the rules search at once.
TEST(RunRuleSet, RulesOverTheSameRowsShareTheirIndexesAndMatchAsAloneAtOneAndFifteenThreads) {
  std::mt19937 gen(37);
  std::vector<Row> a_rows;
  for (std::uint32_t i = 0; i < 24000; ++i) a_rows.push_back({i % 3, static_cast<std::uint32_t>(gen() % 9000), i});
  // b and c hold more keys than a group has values, so that the stage
  // indexes the group's rows rather than probing them.
  std::vector<Row> b_rows;
  for (std::uint32_t x = 0; x < 30000; x += 1 + gen() % 2) b_rows.push_back({x, x % 11});
  std::vector<Row> c_rows;
  for (std::uint32_t x = 1; x < 30000; ++x) {
    if (x % 5 != 0) c_rows.push_back({x, 500 + x % 7});
  }
  const TableId a{0};
  const TableId b{1};
  const TableId c{2};
  struct Shape {
    const char* what;
    std::vector<std::vector<AtomSpec>> rules;
  };
  const Shape shapes[] = {
      {"one group met by every rule",
       {{{a, {100, 0, 1}}, {b, {0, 2}}}, {{a, {100, 0, 1}}, {c, {0, 2}}}, {{a, {100, 0, 1}}, {b, {0, 2}}}}},
      {"three groups of one size",
       {{{a, {100, 0, 1}}, {b, {0, 2}}}, {{a, {101, 0, 1}}, {b, {0, 2}}}, {{a, {102, 0, 1}}, {c, {0, 2}}}}},
      {"two rules of one group, one of another",
       {{{a, {101, 0, 1}}, {c, {0, 2}}}, {{a, {100, 0, 1}}, {c, {0, 2}}}, {{a, {101, 0, 1}}, {b, {0, 2}}}}},
  };
  auto run = [&](const Shape& shape, std::size_t threads) {
    ScopedThreadCount count(threads);
    Database db;
    EXPECT_EQ(add_relation(db, 3), a);
    EXPECT_EQ(add_relation(db, 2), b);
    EXPECT_EQ(add_relation(db, 2), c);
    const TableId ids_of = db.add_table(
        std::make_unique<SortedWritesTable>(3, 4, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
    const CounterId ids = db.add_counter();
    load(db, a, a_rows);
    load(db, b, b_rows);
    load(db, c, c_rows);
    RuleSetBuilder builder(db);
    const WriteVal fresh = WriteVal::inc_counter(ids);
    for (const std::vector<AtomSpec>& atoms : shape.rules) {
      add_rule(builder, "grouped", atoms, [&](RuleBuilder& rb, const std::vector<Variable>& v) {
        (void)rb.lookup_or_insert(ids_of, std::vector<QueryEntry>{var(v[0]), var(v[1]), var(v[2])},
                                  std::span(&fresh, 1), ColumnId(3))
            .value();
      });
    }
    const RuleSet set = std::move(builder).build();
    const report::RuleSetReport report = db.run_rule_set(set, 0);
    return std::pair{rows_of(db, ids_of), counts_of(report, "grouped")};
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto serial = run(shape, 1);
    EXPECT_GT(serial.first.size(), 2048u);
    EXPECT_TRUE(run(shape, 15) == serial);
  }
}

}  // namespace rule_set_test
}  // namespace sarvik
