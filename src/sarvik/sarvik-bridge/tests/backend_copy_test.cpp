// Copies of a whole bridge e-graph, as the driver's push keeps them: the
// copy and the original run their rules independently and reach the same
// tables, fresh ids included, while the failure slot stays shared.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/sarvik-bridge/plan_cache.h"
#include "sarvik/sarvik-bridge/tests/rule_fixture.h"
#include "sarvik/sarvik-bridge/tests/rule_workloads.h"
#include "support/tests/stress_size.h"

namespace sarvik_bridge {
namespace backend_copy_test {

using namespace rule_fixture;

const ColumnTy kId = ColumnTy::id();

struct Snapshot {
  std::vector<Row> nums;
  std::vector<Row> adds;
  std::vector<Row> unions;
  Timestamp clock;
  std::size_t ids = 0;
};

Snapshot snapshot(const BackendEGraph& eg, const rule_workloads::Program& p) {
  return Snapshot{rows_of(eg, p.funcs[0]), rows_of(eg, p.funcs[1]), table_rows(eg, eg.uf_table()),
                  eg.current_timestamp(), eg.database().counters().read(eg.id_counter())};
}

void expect_same(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.nums, b.nums);
  EXPECT_EQ(a.adds, b.adds);
  EXPECT_EQ(a.unions, b.unions);
  EXPECT_EQ(a.clock, b.clock);
  EXPECT_EQ(a.ids, b.ids);
}

void copy_runs_apart(std::size_t threads) {
  sarvik::ScopedThreadCount count(threads);
  rule_workloads::Program p = rule_workloads::ac_saturation(4);
  BackendEGraph& eg = p.eg;
  // A copy made before any run compiles its rules on its own.
  BackendEGraph fresh(eg);
  ASSERT_TRUE(eg.run_rules(p.rules));
  const RuleInfo& original_rule = **eg.rules().get(p.rules[1]);
  ASSERT_TRUE(original_rule.cached_plan);
  const Snapshot after_one = snapshot(eg, p);

  BackendEGraph copy(eg);
  BackendEGraph assigned;
  assigned = copy;
  expect_same(snapshot(copy, p), after_one);
  // The compiled plan serves every copy; the last run is each rule's own.
  const RuleInfo& copied_rule = **copy.rules().get(p.rules[1]);
  EXPECT_EQ(copied_rule.cached_plan->plan.get(), original_rule.cached_plan->plan.get());

  const std::size_t copy_runs = run_to_fixed_point(copy, p.rules);
  // The original did not move while its copy saturated.
  expect_same(snapshot(eg, p), after_one);
  EXPECT_EQ(original_rule.last_run_at, Timestamp(1));
  EXPECT_GT(copied_rule.last_run_at, Timestamp(1));
  const RuleInfo& fresh_rule = **fresh.rules().get(p.rules[1]);
  EXPECT_FALSE(fresh_rule.cached_plan);
  EXPECT_EQ(fresh_rule.last_run_at, Timestamp(0));

  const Snapshot saturated = snapshot(copy, p);
  EXPECT_EQ(saturated.adds.size(), 50u);
  struct Case {
    const char* name;
    BackendEGraph* eg;
    std::size_t runs;
  };
  // The original and the assigned copy resume after the first run; the
  // early copy starts from the beginning and needs that run too.
  for (const Case& c : {Case{"original", &eg, copy_runs}, Case{"assigned", &assigned, copy_runs},
                        Case{"fresh", &fresh, copy_runs + 1}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_to_fixed_point(*c.eg, p.rules), c.runs);
    expect_same(snapshot(*c.eg, p), saturated);
  }
}

TEST(BackendCopy, ACopyRunsItsRulesApartFromTheOriginalAndReachesTheSameTables) {
  for (std::size_t threads : {1u, 15u}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    copy_runs_apart(threads);
  }
}

// The plan of a rule whose match order follows its tables' sizes, as each
// copy finds it after its first run.
const sarvik::CachedPlan* plan_of(const BackendEGraph& eg, RuleId rule) {
  const RuleInfo& info = **eg.rules().get(rule);
  return info.cached_plan ? info.cached_plan->plan.get() : nullptr;
}

// A copy with the cache of every rule cleared plans its rules afresh.
BackendEGraph without_plan_caches(const BackendEGraph& eg) {
  BackendEGraph copy(eg);
  for (auto [id, info] : copy.rules()) {
    if (info != nullptr) info->plan_cache = nullptr;
  }
  return copy;
}

TEST(BackendCopy, CopiesTakeAPlanFromAnotherCopyOnlyWhenItWasPlannedFromTheSameInputs) {
  for (std::size_t threads : {1u, 15u}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    sarvik::ScopedThreadCount count(threads);
    rule_workloads::Program p = rule_workloads::ac_saturation(4);
    const RuleId associate = p.rules[2];
    ASSERT_TRUE((*p.eg.rules().get(associate))->plan_cache);
    // Saved states run from one start, as a detection pass runs them; the
    // last first runs the rule that fills the tables, so that the rule
    // with two atoms plans from other sizes.
    BackendEGraph first(p.eg);
    const std::size_t runs = run_to_fixed_point(first, p.rules);
    BackendEGraph filled(p.eg);
    ASSERT_TRUE(filled.run_rules(std::vector{p.rules[0]}));
    BackendEGraph filled_apart = without_plan_caches(filled);
    const std::size_t filled_runs = run_to_fixed_point(filled_apart, p.rules);
    struct Case {
      const char* name;
      BackendEGraph eg;
      bool same_plan;
      std::size_t runs;
      Snapshot expected;
    };
    Case cases[] = {{"same start", BackendEGraph(p.eg), true, runs, snapshot(first, p)},
                    {"same start, no cache", without_plan_caches(p.eg), false, runs, snapshot(first, p)},
                    {"filled first", BackendEGraph(filled), false, filled_runs, snapshot(filled_apart, p)}};
    for (Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(run_to_fixed_point(c.eg, p.rules), c.runs);
      EXPECT_EQ(plan_of(c.eg, associate) == plan_of(first, associate), c.same_plan);
      expect_same(snapshot(c.eg, p), c.expected);
    }
  }
}

// Saved states on different threads plan, find and keep one rule's plans
// at once, and each reaches the tables of a run alone. Copies that share
// tables stay on one thread, so each thread declares the program itself
// and its rule takes the one cache.
TEST(BackendCopy, CopiesOnDifferentThreadsShareARulesPlans) {
  rule_workloads::Program p = rule_workloads::ac_saturation(4);
  BackendEGraph alone = without_plan_caches(p.eg);
  const std::size_t runs = run_to_fixed_point(alone, p.rules);
  const Snapshot expected = snapshot(alone, p);
  const auto cache = std::make_shared<PlanCache>();
  constexpr std::size_t kThreads = 8;
  const std::size_t rounds = corvane::testing::stress_size(40, 10);
  std::vector<std::size_t> seen(kThreads, 0);
  std::vector<Snapshot> last(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      rule_workloads::Program own = rule_workloads::ac_saturation(4);
      for (auto [id, info] : own.eg.rules()) {
        if (info != nullptr && info->plan_cache) info->plan_cache = cache;
      }
      for (std::size_t r = 0; r < rounds; ++r) {
        BackendEGraph copy(own.eg);
        if (run_to_fixed_point(copy, own.rules) == runs) ++seen[t];
        if (r + 1 == rounds) last[t] = snapshot(copy, own);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(seen[t], rounds);
    expect_same(last[t], expected);
  }
}

TEST(BackendCopy, RulesAreTheCopysOwnButTheFailureSlotIsShared) {
  BackendEGraph eg;
  const FunctionId g = add_fn(eg, "g", {kId, kId}, FunctionDefault::fail(), MergeFn::union_id());
  const FunctionId f = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  RuleBuilder missing = eg.new_rule("missing", false);
  missing.set(f, std::vector{id_const(2), var(missing.lookup(g, std::vector{id_const(5)}, id_const(0),
                                                              message("no g of 5")))});
  const RuleId missing_id = std::move(missing).build();
  const RuleId spare_id = std::move(eg.new_rule("spare", false)).build();

  BackendEGraph copy(eg);
  // A message recorded while the copy runs is in the original's slot, and
  // the other way round.
  ASSERT_TRUE(copy.run_rules_impl(std::vector{missing_id}, copy.current_timestamp(), 0));
  EXPECT_EQ(eg.take_panic_message(), std::optional<std::string>("no g of 5"));
  EXPECT_EQ(copy.take_panic_message(), std::nullopt);
  auto report = eg.run_rules(std::vector{missing_id});
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().display(), "Panic: no g of 5");
  ASSERT_TRUE(eg.run_rules_impl(std::vector{missing_id}, eg.current_timestamp(), 0));
  EXPECT_EQ(copy.take_panic_message(), std::optional<std::string>("no g of 5"));

  // Freeing a rule of the copy leaves the original's rule and ids alone.
  copy.free_rule(spare_id);
  EXPECT_TRUE(eg.rules().get(spare_id) != nullptr && *eg.rules().get(spare_id) != nullptr);
  EXPECT_EQ(std::move(copy.new_rule("again", false)).build(), spare_id);
  EXPECT_EQ(std::move(eg.new_rule("next", false)).build(), RuleId(2));
  EXPECT_EQ(copy.function_count(), 2u);
  EXPECT_EQ(copy.new_panic("p"), eg.new_panic("p"));
}

}  // namespace backend_copy_test
}  // namespace sarvik_bridge
