// Whole programs through the rule builder, run with run_rules until a run
// changes nothing: congruence after unions, a flush of direct writes,
// transitive closure, AC saturation, failures that stop a run, and a
// deeply nested merge function. The threaded ones compare 1 and 15
// worker threads row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/sarvik-bridge/table_action.h"
#include "sarvik/sarvik-bridge/tests/rule_fixture.h"
#include "sarvik/sarvik-bridge/tests/rule_workloads.h"
#include "support/tests/stress_size.h"

namespace sarvik_bridge {
namespace rule_runs_test {

using namespace rule_fixture;

const ColumnTy kId = ColumnTy::id();
const QueryEntry kLive = id_const(0);

// (displaced id, representative) of every union-find row, sorted.
std::vector<std::pair<std::uint32_t, std::uint32_t>> uf_pairs(const BackendEGraph& eg) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const Row& r : table_rows(eg, eg.uf_table())) out.emplace_back(r[0], r[1]);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(RuleRuns, CongruenceClosesTheChainOfLookups) {
  BackendEGraph eg;
  const FunctionId a = add_fn(eg, "a", {kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId f = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  RuleBuilder rb = eg.new_rule("chain", true);
  const Variable x = rb.lookup(a, {}, kLive, message("a"));
  std::vector<Variable> ys;
  Variable prev = x;
  for (int i = 0; i < 5; ++i) {
    prev = rb.lookup(f, std::vector{var(prev)}, kLive, message("f"));
    ys.push_back(prev);
  }
  rb.unite(var(ys[4]), var(x));
  rb.unite(var(ys[2]), var(x));
  const RuleId rule = std::move(rb).build();

  EXPECT_EQ(run_to_fixed_point(eg, {rule}), 2u);
  EXPECT_EQ(eg.database().counters().read(eg.id_counter()), 6u);
  EXPECT_EQ(rows_of(eg, f), (std::vector<Row>{{0, 0}}));
  EXPECT_EQ(rows_of(eg, a), (std::vector<Row>{{0}}));
  EXPECT_EQ(uf_pairs(eg), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
}

TEST(RuleRuns, FlushAppliesDirectWritesAndRebuilds) {
  BackendEGraph eg;
  const FunctionId f = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  {
    sarvik::ExecutionState state(eg.database());
    TableAction table(eg, f);
    table.insert(state, std::vector{Value(1), Value(10)});
    table.insert(state, std::vector{Value(2), Value(20)});
    state.stage_insert(eg.uf_table(), std::vector{Value(1), Value(2), Value(1)});
  }
  EXPECT_TRUE(eg.flush_updates());
  EXPECT_EQ(rows_of(eg, f), (std::vector<Row>{{1, 10}}));
  EXPECT_EQ(uf_pairs(eg), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 1}, {20, 10}}));
  EXPECT_EQ(eg.current_timestamp(), Timestamp(4));
}

TEST(RuleRuns, ARunThatChangesNothingLeavesTheClock) {
  BackendEGraph eg;
  const FunctionId f = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  RuleBuilder rb = eg.new_rule("copy", true);
  const Variable k = rb.new_var(kId);
  const Variable v = rb.new_var(kId);
  ASSERT_TRUE(rb.query_table(f, std::vector{var(k), var(v)}, std::nullopt));
  rb.set(f, std::vector{var(k), var(v)});
  const RuleId rule = std::move(rb).build();
  // With nothing to rebuild, a rebuild is one pass and one tick.
  eg.rebuild();
  EXPECT_EQ(eg.current_timestamp(), Timestamp(2));
  // Listed twice, the rule is added twice, and still writes nothing new.
  auto report = eg.run_rules(std::vector{rule, rule});
  ASSERT_TRUE(report);
  EXPECT_FALSE(report.value().changed());
  EXPECT_TRUE(report.value().rebuild_time.is_zero());
  EXPECT_EQ(eg.current_timestamp(), Timestamp(2));
  EXPECT_EQ((*eg.rules().get(rule))->last_run_at, Timestamp(2));
}

// Per rule name in report order, each copy's match count, and whether the
// run changed anything.
struct ReportShape {
  std::vector<std::pair<std::string, std::vector<std::uint64_t>>> rules;
  bool changed = false;
  friend bool operator==(const ReportShape&, const ReportShape&) = default;
  // "changed: name [0, 3] name [1]", for failures.
  friend void PrintTo(const ReportShape& r, std::ostream* os) {
    *os << (r.changed ? "changed:" : "unchanged:");
    for (const auto& [name, matches] : r.rules) {
      *os << " " << name << " [";
      for (std::size_t i = 0; i < matches.size(); ++i) *os << (i > 0 ? ", " : "") << matches[i];
      *os << "]";
    }
  }
};

ReportShape shape_of(const sarvik::report::RuleSetReport& r) {
  ReportShape out;
  out.changed = r.changed;
  for (const auto& [name, copies] : r.rule_reports) {
    std::vector<std::uint64_t> matches;
    for (const auto& copy : copies) matches.push_back(copy.num_matches);
    out.rules.emplace_back(name, std::move(matches));
  }
  return out;
}

// The closure run to its fixed point at a report level, its rules listed
// with the step rule twice (two rules of one name), a report per run.
std::vector<ReportShape> closure_reports(std::uint8_t level) {
  rule_workloads::Program p = rule_workloads::cycle_closure(9);
  p.eg.set_report_level(level);
  const std::vector<RuleId> rules{p.rules[0], p.rules[1], p.rules[1]};
  std::vector<ReportShape> out;
  for (int run = 0; run < 40; ++run) {
    auto report = p.eg.run_rules(rules);
    if (!report) {
      ADD_FAILURE() << report.error().display_chain();
      break;
    }
    out.push_back(shape_of(report.value().rule_set_report));
    if (!report.value().changed()) break;
  }
  return out;
}

TEST(RuleRuns, RunsThatReportPlansAndRunsThatDoNotReportTheSameCopies) {
  // A run that reports plans and one that does not, over copies most of
  // which find no new rows after the first run (every copy wanting new
  // edges), give the same names, in the same order, with as many copies
  // and the same match counts.
  const std::vector<ReportShape> kept = closure_reports(1);
  const std::vector<ReportShape> left_out = closure_reports(0);
  ASSERT_GT(kept.size(), 2u);
  EXPECT_EQ(left_out, kept);
  // The step rule's copies: one in the first run, then one per atom, for
  // each of its two listings.
  ASSERT_EQ(kept[1].rules.size(), 2u);
  EXPECT_EQ(kept[1].rules[1].second.size(), 4u);
}

TEST(RuleRuns, ARunWhoseCopiesAreAllIdleStillMergesStagedWrites) {
  rule_workloads::Program p = rule_workloads::cycle_closure(4);
  run_to_fixed_point(p.eg, p.rules);
  const std::size_t paths = rows_of(p.eg, p.funcs[1]).size();
  // A write staged but not merged: every copy still finds no new row, and
  // the run must merge it.
  {
    sarvik::ExecutionState state(p.eg.database());
    TableAction edge(p.eg, p.funcs[0]);
    const sarvik::BaseValues& bv = p.eg.database().base_values();
    edge.insert(state, std::vector{bv.get<std::int64_t>(7), bv.get<std::int64_t>(8), Value(0)});
  }
  auto report = p.eg.run_rules(p.rules);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report.value().changed());
  const ReportShape shape = shape_of(report.value().rule_set_report);
  ASSERT_EQ(shape.rules.size(), 2u);
  EXPECT_EQ(shape.rules[0].second, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(shape.rules[1].second, (std::vector<std::uint64_t>{0, 0}));
  EXPECT_EQ(rows_of(p.eg, p.funcs[0]).size(), 5u);
  // The next run finds the new edge.
  ASSERT_TRUE(p.eg.run_rules(p.rules));
  EXPECT_EQ(rows_of(p.eg, p.funcs[1]).size(), paths + 1);
}

// The closure's path rows in scan order and the number of runs.
struct Closure {
  std::vector<Row> paths;
  std::size_t iterations;
};

Closure closure_run(rule_workloads::Program p) {
  Closure out;
  out.iterations = run_to_fixed_point(p.eg, p.rules);
  out.paths = table_rows(p.eg, p.eg.function_info(p.funcs[1]).table);
  return out;
}

TEST(RuleRuns, TransitiveClosureIsTheSameAtOneAndFifteenThreads) {
  // Sanitized runs keep above 10,000 rows, where merges go parallel.
  const std::uint32_t n = static_cast<std::uint32_t>(corvane::testing::stress_size(200, 120));
  Closure one, fifteen;
  {
    sarvik::ScopedThreadCount threads(1);
    one = closure_run(rule_workloads::cycle_closure(n));
  }
  {
    sarvik::ScopedThreadCount threads(15);
    fifteen = closure_run(rule_workloads::cycle_closure(n));
  }
  ASSERT_EQ(one.paths.size(), std::size_t{n} * n);
  std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
  for (const Row& r : one.paths) pairs.emplace(r[0], r[1]);
  EXPECT_EQ(pairs.size(), std::size_t{n} * n);
  EXPECT_EQ(one.paths, fifteen.paths);
  EXPECT_EQ(one.iterations, fifteen.iterations);
}

TEST(RuleRuns, AClosureWhoseStepsJoinThousandsOfKeysIsTheSameAtEveryThreadCount) {
  // 25 chains of 100: the first steps' new paths end in about 2,400
  // distinct nodes, a join stage large enough to be cut into chunks run
  // as tasks; later steps fall below the cut. The rows' order is the
  // order the matches were found in.
  constexpr std::uint32_t kChains = 25, kLength = 100;
  Closure one;
  {
    sarvik::ScopedThreadCount threads(1);
    one = closure_run(rule_workloads::chains_closure(kChains, kLength));
  }
  ASSERT_EQ(one.paths.size(), std::size_t{kChains} * kLength * (kLength - 1) / 2);
  EXPECT_EQ(one.iterations, kLength);
  for (std::size_t n : {2, 4, 8, 15}) {
    SCOPED_TRACE(n);
    sarvik::ScopedThreadCount threads(n);
    const Closure other = closure_run(rule_workloads::chains_closure(kChains, kLength));
    EXPECT_EQ(other.iterations, one.iterations);
    EXPECT_TRUE(other.paths == one.paths);
  }
}

// AC saturation's tables in scan order, runs and classes.
struct Saturation {
  std::vector<Row> nums, adds, unions;
  std::size_t iterations;
  std::size_t classes;
};

Saturation saturate(std::uint32_t n) {
  rule_workloads::Program p = rule_workloads::ac_saturation(n);
  BackendEGraph& eg = p.eg;
  const FunctionId num = p.funcs[0], add = p.funcs[1];
  Saturation out;
  out.iterations = run_to_fixed_point(eg, p.rules);
  out.nums = table_rows(eg, eg.function_info(num).table);
  out.adds = table_rows(eg, eg.function_info(add).table);
  out.unions = table_rows(eg, eg.uf_table());
  // After the last rebuild every stored id is its class's representative.
  std::set<std::uint32_t> classes;
  for (const Row& r : rows_of(eg, num)) classes.insert(r[1]);
  for (const Row& r : rows_of(eg, add)) classes.insert(r[2]);
  out.classes = classes.size();
  return out;
}

TEST(RuleRuns, AcSaturationReachesItsKnownSize) {
  const Saturation s = saturate(4);
  EXPECT_EQ(s.adds.size(), 50u);
  EXPECT_EQ(s.classes, 15u);
}

TEST(RuleRuns, AcSaturationIsTheSameAtOneAndFifteenThreads) {
  // 3^n - 2^(n+1) + 1 rows in 2^n - 1 classes.
  const std::uint32_t n = 9;
  Saturation one, fifteen;
  {
    sarvik::ScopedThreadCount threads(1);
    one = saturate(n);
  }
  {
    sarvik::ScopedThreadCount threads(15);
    fifteen = saturate(n);
  }
  std::size_t pow3 = 1, pow2 = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    pow3 *= 3;
    pow2 *= 2;
  }
  EXPECT_EQ(one.adds.size(), pow3 - 2 * pow2 + 1);
  EXPECT_EQ(one.classes, pow2 - 1);
  EXPECT_EQ(one.nums, fifteen.nums);
  EXPECT_EQ(one.adds, fifteen.adds);
  EXPECT_EQ(one.unions, fifteen.unions);
  EXPECT_EQ(one.iterations, fifteen.iterations);
  EXPECT_EQ(one.classes, fifteen.classes);
}

TEST(RuleRuns, FailuresStopTheRunWithTheirMessage) {
  BackendEGraph eg;
  const FunctionId g = add_fn(eg, "g", {kId, kId}, FunctionDefault::fail(), MergeFn::union_id());
  const FunctionId f = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  {
    sarvik::ExecutionState state(eg.database());
    TableAction(eg, g).insert(state, std::vector{Value(1), Value(11)});
  }
  eg.flush_updates();

  RuleBuilder found = eg.new_rule("found", false);
  found.set(f, std::vector{id_const(1), var(found.lookup(g, std::vector{id_const(1)}, kLive, message("no g of 1")))});
  RuleBuilder missing = eg.new_rule("missing", false);
  missing.set(f, std::vector{id_const(2), var(missing.lookup(g, std::vector{id_const(5)}, kLive,
                                                              message("no g of 5")))});
  RuleBuilder stop = eg.new_rule("stop", false);
  stop.panic("stopped here");
  stop.set(f, std::vector{id_const(3), id_const(4)});
  const RuleId found_id = std::move(found).build();
  const RuleId missing_id = std::move(missing).build();
  const RuleId stop_id = std::move(stop).build();

  ASSERT_TRUE(eg.run_rules(std::vector{found_id}));
  EXPECT_EQ(rows_of(eg, f), (std::vector<Row>{{1, 11}}));
  struct Case {
    RuleId rule;
    const char* display;
  };
  for (const Case& c : {Case{missing_id, "Panic: no g of 5"}, Case{stop_id, "Panic: stopped here"}}) {
    SCOPED_TRACE(c.display);
    auto report = eg.run_rules(std::vector{c.rule});
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().display(), c.display);
    EXPECT_EQ(rows_of(eg, f), (std::vector<Row>{{1, 11}}));
  }
  // The slot was emptied: the next run is clean.
  EXPECT_TRUE(eg.run_rules(std::vector{found_id}));
}

// Answers the larger of its two arguments, or its one argument.
struct MaxOrSame : sarvik::ExternalFunction {
  std::unique_ptr<sarvik::ExternalFunction> clone() const override { return std::make_unique<MaxOrSame>(); }
  std::optional<Value> invoke(sarvik::ExecutionState&, std::span<const Value> args) override {
    return args.size() == 1 ? args[0] : std::max(args[0], args[1]);
  }
};

TEST(RuleRuns, ADeeplyNestedMergeRunsOnFifteenThreads) {
  sarvik::ScopedThreadCount threads(15);
  BackendEGraph eg;
  const ExternalFunctionId prim = eg.register_external_func(std::make_unique<MaxOrSame>());
  // prim(prim(... prim(old, new) ...)), 10^5 calls deep.
  MergeFn merge = MergeFn::primitive(prim, {MergeFn::old(), MergeFn::new_val()});
  for (int i = 1; i < 100000; ++i) {
    std::vector<MergeFn> args;
    args.push_back(std::move(merge));
    merge = MergeFn::primitive(prim, std::move(args));
  }
  const FunctionId src = add_fn(eg, "src", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId best = add_fn(eg, "best", {kId, kId}, FunctionDefault::fail(), std::move(merge));
  const FunctionId key_of = add_fn(eg, "key_of", {kId, kId}, FunctionDefault::fail(), MergeFn::assert_eq());
  const std::uint32_t rows = static_cast<std::uint32_t>(corvane::testing::stress_size(40, 8));
  {
    sarvik::ExecutionState state(eg.database());
    for (std::uint32_t i = 0; i < rows; ++i) {
      TableAction(eg, src).insert(state, std::vector{Value(i), Value(1000 + (i * 7919) % 1009)});
      TableAction(eg, key_of).insert(state, std::vector{Value(i), Value(i % 4)});
    }
  }
  eg.flush_updates();
  RuleBuilder rb = eg.new_rule("best per key", true);
  const Variable i = rb.new_var(kId), v = rb.new_var(kId), k = rb.new_var(kId);
  ASSERT_TRUE(rb.query_table(src, std::vector{var(i), var(v)}, std::nullopt));
  ASSERT_TRUE(rb.query_table(key_of, std::vector{var(i), var(k)}, std::nullopt));
  rb.set(best, std::vector{var(k), var(v)});
  const RuleId rule = std::move(rb).build();
  run_to_fixed_point(eg, {rule});

  std::map<std::uint32_t, std::uint32_t> expected;
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::uint32_t& m = expected[r % 4];
    m = std::max(m, 1000 + (r * 7919) % 1009);
  }
  std::vector<Row> want;
  for (const auto& [key, value] : expected) want.push_back({key, value});
  std::vector<Row> got = rows_of(eg, best);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

}  // namespace rule_runs_test
}  // namespace sarvik_bridge
