// Scheduled steps of a rule set: what the scheduler is offered, what its
// choices apply and keep, the step's report, rules whose actions read no
// query variable, saved states, and the same choices at 1 and 15 threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"

namespace scheduled_step_test {

using sarvik::EGraph;
using sarvik::Matches;
using sarvik::ScopedThreadCount;
using sarvik::Value;

// What a test scheduler does and what it saw; shared by its copies, so
// the copy a saved state keeps follows the same policy.
struct Policy {
  std::function<bool(Matches&)> filter = [](Matches& m) {
    m.choose_all();
    return true;
  };
  bool can_stop = true;
  int can_stop_calls = 0;
  // Per filter call, the tuples offered, one after another.
  std::vector<std::vector<Value>> offered;
};

class TestScheduler final : public sarvik::Scheduler {
 public:
  explicit TestScheduler(std::shared_ptr<Policy> policy) : policy_(std::move(policy)) {}
  std::unique_ptr<Scheduler> clone() const override { return std::make_unique<TestScheduler>(policy_); }
  bool can_stop(const std::vector<std::string>&, const std::string&) override {
    ++policy_->can_stop_calls;
    return policy_->can_stop;
  }
  bool filter_matches(const std::string&, const std::string&, Matches& matches) override {
    std::vector<Value> seen;
    for (std::size_t i = 0; i < matches.match_size(); ++i) {
      auto t = matches.tuple(i);
      seen.insert(seen.end(), t.begin(), t.end());
    }
    policy_->offered.push_back(std::move(seen));
    return policy_->filter(matches);
  }

 private:
  std::shared_ptr<Policy> policy_;
};

void run(EGraph& egraph, const std::string& program) {
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  ASSERT_TRUE(ran.ok()) << ran.error().to_string();
}

std::size_t rows(const EGraph& egraph, const std::string& function) {
  return egraph.backend().table_size(egraph.functions().at(function).backend_id);
}

// The rows of a function, keys then value, sorted.
std::vector<std::vector<Value>> contents(const EGraph& egraph, const std::string& function) {
  std::vector<std::vector<Value>> out;
  egraph.backend().for_each(egraph.functions().at(function).backend_id, [&](const sarvik_bridge::FunctionRow& row) {
    out.emplace_back(row.vals.begin(), row.vals.end());
  });
  std::sort(out.begin(), out.end());
  return out;
}

const std::string& first_rule(const EGraph& egraph) { return egraph.rulesets().at("").rules().begin()->first; }

std::vector<Value> buffered(EGraph& egraph, sarvik::SchedulerId id, const std::string& rule) {
  return egraph.schedulers()[id.index()]->rules().at(rule).buffer->values;
}

sarvik::report::RunReport step(EGraph& egraph, sarvik::SchedulerId id) {
  auto stepped = egraph.step_rules_with_scheduler(id, "");
  if (!stepped.ok()) ADD_FAILURE() << stepped.error().to_string();
  return stepped.ok() ? std::move(stepped).value() : sarvik::report::RunReport();
}

constexpr const char* kClosure =
    "(relation edge (i64 i64))\n(relation path (i64 i64))\n"
    "(rule ((edge a b)) ((path a b)))\n(rule ((path a b) (edge b c)) ((path a c)))\n";

class ScheduledStep : public ::testing::TestWithParam<std::size_t> {};

// Choosing nothing fires nothing; the matches stay buffered and the next
// step offers them again with the new ones behind.
TEST_P(ScheduledStep, ChoosingNothingKeepsMatchesBufferedAndGrowing) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  run(egraph, "(relation edge (i64 i64))\n(relation path (i64 i64))\n(rule ((edge a b)) ((path a b)))\n"
              "(edge 1 2)\n(edge 2 3)");
  auto policy = std::make_shared<Policy>();
  policy->filter = [](Matches&) { return true; };
  const auto id = egraph.add_scheduler(std::make_unique<TestScheduler>(policy));
  const std::string rule = first_rule(egraph);

  step(egraph, id);
  EXPECT_EQ(buffered(egraph, id, rule).size(), 4u);
  run(egraph, "(edge 3 4)");
  const auto report = step(egraph, id);
  ASSERT_EQ(policy->offered.size(), 2u);
  EXPECT_EQ(policy->offered[0].size(), 4u);
  // The first step's two tuples first, in their order, then the new one.
  ASSERT_EQ(policy->offered[1].size(), 6u);
  EXPECT_TRUE(std::equal(policy->offered[0].begin(), policy->offered[0].end(), policy->offered[1].begin()));
  EXPECT_EQ(buffered(egraph, id, rule).size(), 6u);
  EXPECT_EQ(rows(egraph, "path"), 0u);
  EXPECT_FALSE(report.updated);
}

// Choosing all, step after step until nothing changes, reaches the plain
// run's closure; each step reports two iterations.
TEST_P(ScheduledStep, ChoosingAllSaturatesInTwoIterationsPerStep) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  run(egraph, std::string(kClosure) + "(edge 1 2)\n(edge 2 3)\n(edge 3 4)\n(edge 4 5)");
  auto policy = std::make_shared<Policy>();
  const auto id = egraph.add_scheduler(std::make_unique<TestScheduler>(policy));
  int steps = 0;
  for (bool updated = true; updated && steps < 20; ++steps) {
    const auto report = step(egraph, id);
    EXPECT_EQ(report.iterations.size(), 2u);
    updated = report.updated;
  }
  EXPECT_EQ(rows(egraph, "path"), 10u);
  EXPECT_LT(steps, 20);
  // can_stop is asked only by the last step, the one that changed nothing.
  EXPECT_EQ(policy->can_stop_calls, 1);
}

// can_stop decides `updated` when nothing changed: false keeps an
// enclosing saturation going.
TEST_P(ScheduledStep, CanStopDecidesUpdatedWhenNothingChanged) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  run(egraph, std::string(kClosure));
  auto policy = std::make_shared<Policy>();
  const auto id = egraph.add_scheduler(std::make_unique<TestScheduler>(policy));
  policy->can_stop = false;
  EXPECT_TRUE(step(egraph, id).updated);
  policy->can_stop = true;
  EXPECT_FALSE(step(egraph, id).updated);
  EXPECT_EQ(policy->can_stop_calls, 2);
}

// Choosing 3, 1, 3 of five tuples fires tuples 3 and 1 (the repeat once)
// and keeps 0, 4, 2 in that order; the step's match count is the firings.
TEST_P(ScheduledStep, ChoosingThreeOneThreeOfFive) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  run(egraph, "(relation r (i64))\n(relation s (i64))\n(rule ((r x)) ((s x)))\n(r 10)\n(r 20)\n(r 30)\n(r 40)\n(r 50)");
  auto policy = std::make_shared<Policy>();
  policy->filter = [calls = 0](Matches& m) mutable {
    if (calls++ > 0) return false;
    m.choose(3);
    m.choose(1);
    m.choose(3);
    return false;
  };
  const auto id = egraph.add_scheduler(std::make_unique<TestScheduler>(policy));
  const std::string rule = first_rule(egraph);
  const auto report = step(egraph, id);

  ASSERT_EQ(policy->offered.size(), 1u);
  const std::vector<Value> t = policy->offered[0];
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(buffered(egraph, id, rule), (std::vector<Value>{t[0], t[4], t[2]}));
  std::vector<Value> fired;
  for (const auto& row : contents(egraph, "s")) fired.push_back(row.front());
  EXPECT_EQ(fired, (std::vector<Value>{std::min(t[1], t[3]), std::max(t[1], t[3])}));
  EXPECT_EQ(report.num_matches_per_rule.at(rule), 2u);
  EXPECT_TRUE(report.updated);

  // Not seeking: the next step offers only what was kept.
  step(egraph, id);
  ASSERT_EQ(policy->offered.size(), 2u);
  EXPECT_EQ(policy->offered[1], (std::vector<Value>{t[0], t[4], t[2]}));
}

// A rule whose actions read nothing of its query still offers one tuple
// (of one marker value) per match.
TEST_P(ScheduledStep, ARuleReadingNoQueryVariableCountsItsMatches) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  run(egraph, "(relation r (i64))\n(function seen () i64 :no-merge)\n(rule ((r x)) ((set (seen) 1)))\n"
              "(r 1)\n(r 2)\n(r 3)");
  auto policy = std::make_shared<Policy>();
  const auto id = egraph.add_scheduler(std::make_unique<TestScheduler>(policy));
  const std::string rule = first_rule(egraph);
  step(egraph, id);
  ASSERT_EQ(policy->offered.size(), 1u);
  EXPECT_EQ(policy->offered[0].size(), 3u);
  EXPECT_EQ(egraph.schedulers()[id.index()]->rules().at(rule).free_vars.size(), 1u);
  EXPECT_EQ(rows(egraph, "seen"), 1u);
}

// After push and pop the restored record reads the restored collector: a
// scheduled rule still collects and applies.
TEST_P(ScheduledStep, ARuleStillCollectsAndAppliesAfterPushAndPop) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  run(egraph, "(relation edge (i64 i64))\n(relation path (i64 i64))\n(rule ((edge a b)) ((path a b)))\n(edge 1 2)");
  auto policy = std::make_shared<Policy>();
  policy->filter = [](Matches&) { return true; };
  const auto id = egraph.add_scheduler(std::make_unique<TestScheduler>(policy));
  const std::string rule = first_rule(egraph);
  step(egraph, id);

  egraph.push();
  run(egraph, "(edge 5 6)");
  step(egraph, id);
  EXPECT_EQ(buffered(egraph, id, rule).size(), 4u);
  ASSERT_TRUE(egraph.pop().ok());
  EXPECT_EQ(buffered(egraph, id, rule).size(), 2u);

  run(egraph, "(edge 2 3)");
  policy->filter = [](Matches& m) {
    m.choose_all();
    return true;
  };
  step(egraph, id);
  EXPECT_EQ(policy->offered.back().size(), 4u);
  EXPECT_EQ(rows(egraph, "path"), 2u);
  EXPECT_TRUE(buffered(egraph, id, rule).empty());
}

// Rules of one name in two rule sets are two rules under one scheduler.
TEST_P(ScheduledStep, RulesOfOneNameInTwoRuleSetsKeepTheirOwnRecords) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  run(egraph, "(relation R (i64))\n(relation S (i64))\n(relation T (i64))\n(ruleset a)\n(ruleset b)\n"
              "(rule ((R x)) ((S x)) :ruleset a :name \"copy\")\n(rule ((R x)) ((T x)) :ruleset b :name \"copy\")\n"
              "(R 1)\n(R 2)");
  auto policy = std::make_shared<Policy>();
  const auto id = egraph.add_scheduler(std::make_unique<TestScheduler>(policy));
  for (const char* set : {"a", "b", "a", "b"}) ASSERT_TRUE(egraph.step_rules_with_scheduler(id, set).ok()) << set;
  EXPECT_EQ(rows(egraph, "S"), 2u);
  EXPECT_EQ(rows(egraph, "T"), 2u);
  EXPECT_EQ(egraph.schedulers()[id.index()]->rules().size(), 2u);
}

// Runs from one saved state, each of its own edges under a scheduler of
// its own, as a kept instance makes them: the first and last steps of
// each run keep every tuple buffered, the others choose all. Prepared rules
// (with the plans the first run built over other tables) and a second
// scheduler over the same rules, which makes its own, must offer and
// derive what rules made afresh in every run do; a restored state whose
// prepared rule still read the buffer its run left would be offered that
// run's tuples again.
TEST_P(ScheduledStep, PreparedRulesServeEveryRestoredRunAsRulesMadeInTheRun) {
  ScopedThreadCount threads(GetParam());
  const std::vector<std::string> runs = [] {
    std::vector<std::string> out{"(edge 1 2)\n(edge 2 3)\n(edge 3 4)\n(path 9 9)"};
    std::string many;
    for (int i = 0; i < 40; ++i) many += "(edge " + std::to_string(i) + " " + std::to_string(i % 7 + 1) + ")\n";
    out.push_back(many);
    out.push_back("(edge 5 5)");
    return out;
  }();
  using Seen = std::vector<std::pair<std::vector<std::vector<Value>>, std::vector<std::vector<Value>>>>;
  auto run_all = [&](bool prepared, int schedulers) {
    EGraph egraph = EGraph::make_default();
    run(egraph, kClosure);
    if (prepared) {
      EXPECT_TRUE(egraph.prepare_scheduled_rules("").ok());
    }
    egraph.push();
    Seen seen;
    auto keep = std::make_shared<bool>(false);
    for (const std::string& data : runs) {
      run(egraph, data);
      std::vector<std::shared_ptr<Policy>> policies;
      std::vector<sarvik::SchedulerId> ids;
      for (int k = 0; k < schedulers; ++k) {
        auto policy = std::make_shared<Policy>();
        policy->filter = [keep](Matches& m) {
          if (!*keep) m.choose_all();
          return true;
        };
        policies.push_back(policy);
        ids.push_back(egraph.add_scheduler(std::make_unique<TestScheduler>(policy)));
      }
      auto step_all = [&] {
        for (sarvik::SchedulerId id : ids) step(egraph, id);
      };
      *keep = true;
      step_all();
      *keep = false;
      for (int i = 0; i < 10; ++i) step_all();
      // The run ends with tuples buffered.
      run(egraph, "(edge 100 101)");
      *keep = true;
      step_all();
      for (const auto& policy : policies) seen.emplace_back(policy->offered, contents(egraph, "path"));
      if (!egraph.pop().ok()) ADD_FAILURE() << "pop";
      egraph.push();
    }
    return seen;
  };
  for (int schedulers : {1, 2}) {
    const Seen fresh = run_all(false, schedulers);
    EXPECT_EQ(run_all(true, schedulers), fresh) << schedulers << " schedulers";
    ASSERT_EQ(fresh.size(), runs.size() * static_cast<std::size_t>(schedulers));
    EXPECT_EQ(fresh[0].second.size(), 7u);
  }
}

// A rule set that does not exist prepares nothing.
TEST(ScheduledStep, PreparingAMissingRuleSetIsRefused) {
  EGraph egraph = EGraph::make_default();
  EXPECT_FALSE(egraph.prepare_scheduled_rules("absent").ok());
}

INSTANTIATE_TEST_SUITE_P(Threads, ScheduledStep, ::testing::Values(1u, 15u));

// Tuples collected by parallel workers are offered in one order for any
// thread count, so a scheduler taking the first few chooses the same ones.
TEST(ScheduledStep, OffersTuplesInOneOrderForAnyThreadCount) {
  std::string program(kClosure);
  for (int i = 0; i < 1500; ++i) program += "(edge " + std::to_string(i) + " " + std::to_string(i + 1) + ")\n";
  auto run_with = [&](std::size_t threads) {
    ScopedThreadCount scoped(threads);
    EGraph egraph = EGraph::make_default();
    run(egraph, program);
    auto policy = std::make_shared<Policy>();
    policy->filter = [](Matches& m) {
      for (std::size_t i = 0; i < std::min<std::size_t>(m.match_size(), 700); ++i) m.choose(i * 2 % m.match_size());
      return true;
    };
    const auto id = egraph.add_scheduler(std::make_unique<TestScheduler>(policy));
    for (int i = 0; i < 4; ++i) step(egraph, id);
    return std::make_pair(policy->offered, contents(egraph, "path"));
  };
  const auto one = run_with(1);
  const auto many = run_with(15);
  EXPECT_EQ(one.first, many.first);
  EXPECT_EQ(one.second, many.second);
  EXPECT_GT(one.second.size(), 1500u);
}

}  // namespace scheduled_step_test
