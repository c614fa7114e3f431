// The rule-set and command operations on a default e-graph: what the
// rewrites and rules they add do when run, at 1 and 15 worker threads, and
// how their failures come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/tests/engine_state.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/tests/table_rows.h"
#include "sarvik/tests/program_text.h"

namespace corvane::sarvik_conversion {
namespace rule_operations_test {

using sarvik::Action;
using sarvik::EGraph;
using sarvik::Expr;
using sarvik::Fact;
using testing::engine_state;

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

std::vector<Action> actions(EGraph& egraph, const std::string& text) {
  auto parsed = sarvik::parse_program(egraph.parser(), std::nullopt, text);
  EXPECT_TRUE(parsed.ok()) << text;
  std::vector<Action> out;
  for (sarvik::Command& command : parsed.value()) out.push_back(command.as<sarvik::Command::Action>().action);
  return out;
}

// Facts entered through the ground road and through the one-off rule
// leave the same engine state, ids and row order included, and answer
// the same; facts the ground road does not take (a union, a primitive
// whose sort its place does not fix, an unbound name, a mistyped value)
// go through the rule, with its result or error. Later commands see the
// same instance.
TEST_P(RuleOperations, GroundFactsLeaveWhatTheRuleLeaves) {
  const char* declarations =
      "(datatype Node (Leaf i64) (Name String) (Pair Node Node) (Tag Node f64))"
      "(relation seen (Node)) (sort Sources (Set i64))"
      "(function sources (Node) Sources :merge (set-union old new))"
      "(function weight (Node) i64 :merge (max old new))"
      "(Leaf 7) (Pair (Leaf 7) (Leaf 7))";
  const char* after = "(check (= (Pair (Leaf 1) (Leaf 2)) (Pair (Leaf 1) (Leaf 2)))) (Pair (Leaf 40) (Leaf 41))";
  struct Case {
    const char* facts;
    bool ground;  // the ground road takes the facts
    bool errs;
  };
  const Case cases[] = {
      // Shared lets, a term met again in place, the row made before the
      // program, strings, floats and relation facts.
      {"(let a (Leaf 1)) (let b (Leaf 2)) (let p (Pair a b)) (seen p) (seen (Pair b a)) (seen (Pair a b))"
       "(seen (Leaf 7)) (let n (Name \"x\")) (seen (Tag n 1.5)) (seen (Tag n 1.5)) (let c a) (seen (Pair c n))",
       true, false},
      // Terms over the rows made before the program, found there, beside
      // terms holding ids new to the facts, which no row made before holds,
      // met again in place at every depth.
      {"(seen (Pair (Leaf 7) (Leaf 7))) (let a (Pair (Leaf 7) (Leaf 1))) (seen (Pair a (Leaf 7)))"
       "(seen (Pair (Pair (Leaf 7) (Leaf 1)) (Leaf 7))) (seen (Pair (Pair (Leaf 7) (Leaf 7)) a))",
       true, false},
      // Ids new to the facts met again in another place of a later term,
      // beside children no earlier term held, and a term first met as the
      // child of one made before it.
      {"(let a (Leaf 1)) (let t (Tag a 1.5)) (seen (Pair t (Tag a 2.5))) (seen (Pair (Tag a 2.5) t))"
       "(seen (Pair (Pair t t) (Tag a 1.5))) (seen (Pair t t)) (seen (Tag (Pair (Tag a 2.5) t) 1.5))",
       true, false},
      // Keys of ids new to the facts met again in other places, in another
      // table and beside ids some earlier key held first: a row made for a
      // key holding a new id is found again by the key that held it first.
      {"(let a (Leaf 1)) (let b (Leaf 2)) (seen (Pair (Pair a b) (Pair b a))) (seen (Pair (Pair b a) (Pair a b)))"
       "(seen (Pair (Pair a b) (Pair b a))) (seen (Tag (Pair b a) 1.5)) (seen (Tag (Pair a b) 1.5))"
       "(seen (Pair (Tag (Pair a b) 1.5) (Pair b a))) (seen (Tag (Pair b a) 1.5)) (seen (Pair (Leaf 7) a))"
       "(set (sources (Pair (Leaf 7) a)) (set-of 1)) (seen (Pair a (Leaf 7))) (seen (Pair (Leaf 7) a))",
       true, false},
      // Ids new to the facts held by many keys (h, then g), alone, twice
      // in a key, beside each other, beside a row made before the program
      // and beside an id held once (a): every key met again finds its
      // first row, in its own table, however many keys held its ids first.
      {"(let h (Leaf 1)) (let g (Leaf 2)) (seen (Tag h 1.0)) (seen (Tag h 2.0)) (seen (Tag h 3.0))"
       "(seen (Pair h h)) (seen (Pair h (Leaf 7))) (seen (Tag h 2.0)) (seen (Pair h h)) (seen (Tag h 4.0))"
       "(seen (Tag g 1.0)) (seen (Tag g 2.0)) (seen (Tag g 3.0)) (seen (Tag g 4.0)) (seen (Tag g 5.0))"
       "(seen (Pair h g)) (seen (Pair g h)) (seen (Pair h g)) (seen (Tag h 1.0)) (seen (Tag h 9.0))"
       "(seen (Tag h 9.0)) (seen (Pair g h)) (seen (Pair (Leaf 7) h)) (seen (Pair h (Leaf 7))) (let a (Leaf 3))"
       "(seen (Pair h a)) (seen (Pair h a)) (seen (Pair a h)) (seen (Pair a a)) (seen (Pair a h)) (seen (Pair a a))",
       true, false},
      // Sets of one key merged through the functions' merges, with a
      // container value from a primitive, and the key's row made by the set.
      {"(let a (Leaf 1)) (set (sources a) (set-of 3)) (set (sources a) (set-of 1 2)) (set (weight a) 4)"
       "(set (weight a) 9) (set (weight a) 2) (set (sources (Pair a (Leaf 5))) (set-of 8)) (set (weight (Leaf 6)) 1)",
       true, false},
      // One primitive name on the sorts of i64 and f64 places, met again
      // on each: every call keeps the entry of its own sorts.
      {"(let a (Leaf 1)) (set (weight a) (+ 1 2)) (seen (Tag a (+ 1.5 2.5))) (set (weight a) (+ 3 4))"
       "(seen (Tag a (+ 0.5 0.25))) (seen (Leaf (+ 5 6)))",
       true, false},
      // Literals of every kind the places take, each kind met in several
      // facts, with primitives of literal arguments between them.
      {"(let a (Leaf 1)) (set (weight a) (* 2 3)) (seen (Tag (Name \"y\") (* 0.5 3.0)))"
       "(set (weight (Name \"y\")) (- 9 4)) (seen (Tag (Name \"z\") 2.0)) (set (sources (Leaf -3)) (set-of 4 5))"
       "(seen (Name \"y\"))",
       true, false},
      // A primitive among a primitive's arguments: the rule's road.
      {"(let a (Leaf 1)) (set (weight a) (+ 1 (* 2 (- 7 3)))) (seen (Leaf (max (* 2 3) 4)))", false, false},
      // A union, then a primitive at a let: the rule's road.
      {"(let a (Leaf 1)) (let b (Leaf 2)) (union a b) (seen (Pair a b))", false, false},
      {"(let k (+ 1 2)) (seen (Leaf k)) (seen (Leaf 3))", false, false},
      // Errors: an unbound name, and a mistyped value.
      {"(seen (Pair a (Leaf 1)))", false, true},
      {"(let a (Leaf 1)) (set (weight a) \"heavy\")", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facts);
    EGraph by_rule = EGraph::make_default();
    EGraph ground = EGraph::make_default();
    ASSERT_EQ(run(by_rule, declarations), "");
    ASSERT_EQ(run(ground, declarations), "");
    {
      EGraph probe = EGraph::make_default();
      ASSERT_EQ(run(probe, declarations), "");
      auto taken = probe.enter_ground_actions(actions(probe, c.facts));
      ASSERT_TRUE(taken.ok());
      EXPECT_EQ(taken.value(), c.ground);
    }
    RunResult ruled = run_action_program(by_rule, "facts", actions(by_rule, c.facts));
    RunResult entered = run_ground_action_program(ground, "facts", actions(ground, c.facts));
    ASSERT_EQ(ruled.ok(), !c.errs);
    ASSERT_EQ(entered.ok(), !c.errs);
    if (c.errs) {
      EXPECT_EQ(entered.error().to_string(), ruled.error().to_string());
      continue;
    }
    EXPECT_TRUE(engine_state(ground) == engine_state(by_rule));
    EXPECT_EQ(run(ground, after), run(by_rule, after));
    EXPECT_TRUE(engine_state(ground) == engine_state(by_rule));
    const char* listing = "(print-function seen 100) (print-function sources 100) (print-function weight 100)";
    EXPECT_EQ(run(ground, listing), run(by_rule, listing));
    // Both leave the rule set declared: the name is taken.
    EXPECT_FALSE(run_ground_action_program(ground, "facts", {}).ok());
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, RuleOperations, ::testing::Values(1, 15));

}  // namespace rule_operations_test
}  // namespace corvane::sarvik_conversion
