// The rule-set and command operations on a default e-graph: what the
// rewrites and rules they add do when run, at 1 and 15 worker threads, and
// how their failures come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/rule_operations.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/tests/program_text.h"

namespace corvane::sarvik_conversion {
namespace rule_operations_test {

using sarvik::Action;
using sarvik::EGraph;
using sarvik::Expr;
using sarvik::Fact;

std::string run(EGraph& egraph, const std::string& text) { return sarvik::program_text::run(egraph, text); }

Expr expr(EGraph& egraph, const char* text) {
  auto parsed = egraph.parser().parse_expr_from_text(std::nullopt, text);
  EXPECT_TRUE(parsed.ok()) << text;
  return std::move(parsed).value();
}

Fact fact(EGraph& egraph, const char* text) {
  auto parsed = egraph.parser().parse_fact_from_text(std::nullopt, text);
  EXPECT_TRUE(parsed.ok()) << text;
  return std::move(parsed).value();
}

Action action(EGraph& egraph, const char* text) {
  auto sexp = sarvik::parse_program(egraph.parser(), std::nullopt, text);
  EXPECT_TRUE(sexp.ok()) << text;
  std::vector<sarvik::Command> commands = std::move(sexp).value();
  EXPECT_EQ(commands.size(), 1u);
  return commands.at(0).as<sarvik::Command::Action>().action;
}

void expect_ok(const RunResult& result) {
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  EXPECT_TRUE(result.value().empty());
}

class RuleOperations : public ::testing::TestWithParam<std::size_t> {
 protected:
  sarvik::ScopedThreadCount threads_{GetParam()};
  EGraph egraph_ = EGraph::make_default();
};

TEST_P(RuleOperations, ConditionalRewriteFiresOnlyWhereItsConditionHolds) {
  ASSERT_EQ(run(egraph_, "(datatype Math (Num i64) (Neg Math)) (relation Flag (i64)) (Neg (Num 1)) (Neg (Num 2))"
                         "(Flag 1)"),
            "");
  expect_ok(ensure_ruleset(egraph_, "r"));
  expect_ok(add_rewrite(egraph_, "r", {fact(egraph_, "(Flag x)")}, expr(egraph_, "(Neg (Num x))"),
                        expr(egraph_, "(Num (- 0 x))")));
  EXPECT_EQ(run(egraph_, "(run-schedule (run r)) (check (= (Neg (Num 1)) (Num -1)))"
                         "(fail (check (= (Neg (Num 2)) (Num -2))))"),
            "");
}

TEST_P(RuleOperations, RewriteKeepsItsMatchedTermUnsubsumed) {
  // A rule of a second set that sees every Neg term counts both after the
  // rewrite ran; the same rewrite written with :subsume hides one.
  const char* setup =
      "(datatype Math (Num i64) (Neg Math)) (relation Seen (Math)) (Neg (Num 1)) (Neg (Num 2))"
      "(ruleset s) (rule ((Neg x)) ((Seen x)) :ruleset s)";
  ASSERT_EQ(run(egraph_, setup), "");
  expect_ok(ensure_ruleset(egraph_, "r"));
  expect_ok(add_rewrite(egraph_, "r", {}, expr(egraph_, "(Neg (Num 1))"), expr(egraph_, "(Num -1)")));
  EXPECT_EQ(run(egraph_, "(run-schedule (run r) (run s)) (print-size Seen)"), "2\n");

  EGraph subsuming = EGraph::make_default();
  ASSERT_EQ(run(subsuming, setup), "");
  EXPECT_EQ(run(subsuming, "(ruleset r) (rewrite (Neg (Num 1)) (Num -1) :subsume :ruleset r)"
                           "(run-schedule (run r) (run s)) (print-size Seen)"),
            "1\n");
}

TEST_P(RuleOperations, BirewriteRunsBothWays) {
  ASSERT_EQ(run(egraph_, "(datatype T (A i64) (B i64)) (A 1) (B 2)"), "");
  expect_ok(ensure_ruleset(egraph_, "r"));
  expect_ok(add_birewrite(egraph_, "r", {}, expr(egraph_, "(A x)"), expr(egraph_, "(B x)")));
  EXPECT_EQ(run(egraph_, "(run-schedule (run r)) (check (= (A 1) (B 1)) (= (A 2) (B 2)))"), "");
}

TEST_P(RuleOperations, NamedRuleReportsUnderItsName) {
  ASSERT_EQ(run(egraph_, "(relation R (i64)) (relation S (i64)) (R 1) (R 2) (R 3)"), "");
  expect_ok(ensure_ruleset(egraph_, "r"));
  std::vector<Action> actions;
  actions.push_back(action(egraph_, "(S x)"));
  expect_ok(add_named_rule(egraph_, "copy", "r", {fact(egraph_, "(R x)")}, std::move(actions)));
  auto result = egraph_.parse_and_run_program(std::nullopt, "(run-schedule (run r))");
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  ASSERT_EQ(result.value().size(), 1u);
  const auto* ran = result.value()[0].get_if<sarvik::CommandOutput::RunSchedule>();
  ASSERT_NE(ran, nullptr);
  ASSERT_EQ(ran->report.num_matches_per_rule.size(), 1u);
  EXPECT_EQ(ran->report.num_matches_per_rule.begin()->first, "copy");
  EXPECT_EQ(ran->report.num_matches_per_rule.begin()->second, 3u);
  EXPECT_EQ(run(egraph_, "(print-size S)"), "3\n");
}

TEST_P(RuleOperations, RunCommandsStopsAtTheFirstFailingAction) {
  ASSERT_EQ(run(egraph_, "(relation R (i64))"), "");
  std::vector<Action> actions;
  actions.push_back(action(egraph_, "(R 1)"));
  actions.push_back(action(egraph_, "(panic \"stop here\")"));
  actions.push_back(action(egraph_, "(R 2)"));
  RunResult result = run_commands(egraph_, std::move(actions));
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().to_string().find("stop here"), std::string::npos) << result.error().to_string();
  EXPECT_EQ(run(egraph_, "(print-size R)"), "1\n");
  expect_ok(run_commands(egraph_, {}));
}

TEST_P(RuleOperations, EnsuredRulesetIsDeclaredOnce) {
  expect_ok(ensure_ruleset(egraph_, "r"));
  EXPECT_TRUE(egraph_.rulesets().contains("r"));
  const std::size_t rulesets = egraph_.rulesets().size();
  // Again, and after the program text declared one itself.
  expect_ok(ensure_ruleset(egraph_, "r"));
  ASSERT_EQ(run(egraph_, "(ruleset q)"), "");
  expect_ok(ensure_ruleset(egraph_, "q"));
  EXPECT_EQ(egraph_.rulesets().size(), rulesets + 1);
}

TEST_P(RuleOperations, EnsuringTheNameOfAFunctionOrSortIsShadowing) {
  ASSERT_EQ(run(egraph_, "(relation f (i64)) (sort Things)"), "");
  for (const char* name : {"f", "Things"}) {
    RunResult result = ensure_ruleset(egraph_, name);
    ASSERT_FALSE(result.ok()) << name;
    const auto* shadowing = result.error().get_if<sarvik::Error::Shadowing>();
    ASSERT_NE(shadowing, nullptr) << result.error().to_string();
    EXPECT_EQ(shadowing->name, name);
    EXPECT_FALSE(egraph_.rulesets().contains(name));
  }
}

TEST_P(RuleOperations, MessagesNameTheBuildingSource) {
  // The rule set was never declared: the engine's message shows the code
  // span of the command this library built.
  ASSERT_EQ(run(egraph_, "(datatype T (A i64) (B i64))"), "");
  RunResult result = add_rewrite(egraph_, "nope", {}, expr(egraph_, "(A x)"), expr(egraph_, "(B x)"));
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().to_string().find("corvane_sarvik/rule_operations.cpp"), std::string::npos)
      << result.error().to_string();
}

INSTANTIATE_TEST_SUITE_P(Threads, RuleOperations, ::testing::Values(1, 15));

}  // namespace rule_operations_test
}  // namespace corvane::sarvik_conversion
