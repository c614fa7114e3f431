// Bound analysis and shape computation on the run's declarations, with
// facts stated in the engine's command language and the rule set run to
// saturation, at 1 and 15 worker threads.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvane_constraint_detection/tests/hint_rules_fixture.h"
#include "sarvik/concurrency/worker_pool.h"

namespace corvane::detection {
namespace analysis_rule_sets_test {

using namespace hint_rules_fixture;

// States facts as text in the engine's command language, runs one rule set to saturation on an
// instance of its own, and reads the result back as printed tables or through a check. The helpers
// below build that text, and the same strings later serve as lookup keys, so their spacing has to
// match what the engine prints. run_on prepares the instance, table turns a printed function into
// a map, and each test compares rows with exact expected text. A missing row means that nothing
// was derived, not that the opposite holds.
class AnalysisRuleSets : public ::testing::TestWithParam<std::size_t> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so an initialiser can read it.
  // As a member, the setting lasts for the whole test body.
  sarvik::ScopedThreadCount threads_{GetParam()};
};

// Each test runs once per thread count against the same expectations, so a result that depends on
// the number of workers fails.
INSTANTIATE_TEST_SUITE_P(Threads, AnalysisRuleSets, ::testing::Values(1, 15));

// The name goes in unescaped, so it must hold no quote or backslash.
std::string fvar(const std::string& name) { return "(FVar \"" + name + "\")"; }
// The operator is itself a term without arguments and gets its own parentheses: bin(x, "BLeq", y)
// gives (Bin (FVar "x") (BLeq) (FVar "y")).
std::string bin(const std::string& l, const char* op, const std::string& r) {
  return "(Bin " + l + " (" + op + ") " + r + ")";
}
// Takes the number as text, so that the key is spelled just as the engine prints it, "3.0" and not
// "3".
std::string scalar(const char* f) { return std::string("(Scalar ") + f + ")"; }
std::string neg(const std::string& e) { return "(Call (PNeg) (ConsExprs " + e + " (NilExprs)))"; }
// Besides giving the type, the fact puts the expression itself into the instance. The trailing
// newline lets facts be joined with +.
std::string scalar_typed(const std::string& e) { return "(set (type_of " + e + ") (ScalarTy (Float) (Dynamic)))\n"; }
std::string have(const std::string& c) { return "(have " + c + ")\n"; }
// lo <= e <= hi stated as the declared bounds of a variable are.
std::string within(const std::string& e, const char* lo, const char* hi) {
  // Both bounds use BLeq and differ only in the side the constant stands on: within(x, "1.0",
  // "5.0") states 1.0 <= x and x <= 5.0.
  return have(bin(scalar(lo), "BLeq", e)) + have(bin(e, "BLeq", scalar(hi)));
}

// The printed rows of a table: the row's term (its key for a function)
// to the printed value after " -> ".
std::map<std::string, std::string> table(sarvik::EGraph& egraph, const std::string& name) {
  std::map<std::string, std::string> rows;
  const std::string printed = run_text(egraph, "(print-function " + name + " 100000)");
  std::size_t at = 0;
  // A row starts on a new line with three spaces and a parenthesis. The match begins at the
  // newline before the row, and the loop relies on another newline after the row.
  while ((at = printed.find("\n   (", at)) != std::string::npos) {
    const std::size_t end = printed.find('\n', at + 1);
    // Skips the newline and the three spaces but keeps the opening parenthesis, which the key
    // offsets below count on.
    const std::string line = printed.substr(at + 4, end - at - 4);
    // The first arrow ends the key, so a key must not contain " -> " itself. For "(have K) -> v"
    // the arrow is at 8 and the name has 4 characters, so the key starts at 6 and is 8 - 4 - 3 = 1
    // long.
    const std::size_t arrow = line.find(" -> ");
    // "(f key) -> value": the key without the function's head.
    const std::string key = line.substr(name.size() + 2, arrow - name.size() - 3);
    rows[key] = line.substr(arrow + 4);
    // Stops on the newline rather than after it, because that newline is also the start of the
    // next row's match.
    at = end;
  }
  return rows;
}

// An empty result stands for a term without a row, which lets a case expect "no bound" with
// nullopt.
std::optional<std::string> at(const std::map<std::string, std::string>& rows, const std::string& key) {
  auto found = rows.find(key);
  if (found == rows.end()) return std::nullopt;
  return found->second;
}

// The instance after `facts` and the schedule, or a failure in `refused`.
sarvik::EGraph run_on(const std::string& facts, const std::string& schedule) {
  // The checks here are EXPECT and not ASSERT because a function that returns a value cannot use
  // ASSERT. After a failure the remaining steps still run.
  std::string refused;
  sarvik::EGraph egraph = detection_engine({}, refused);
  EXPECT_EQ(refused, "");
  // Empty text means that the commands printed nothing and did not fail. An error would show up
  // here as the actual value.
  EXPECT_EQ(run_text(egraph, facts), "");
  EXPECT_EQ(run_text(egraph, "(run-schedule " + schedule + ")"), "");
  return egraph;
}

// The typing rules reach their fixed point first, so bound analysis starts with the types they
// derive. The order matters because the bounds are meant for scalar expressions only.
const char* kBounds = "(saturate (run typing_rules)) (saturate (run BOUND_ANALYSIS))";

TEST_P(AnalysisRuleSets, BoundAnalysisRulesInOrder) {
  // No facts are needed, since only the declared rules are read. The schedule is a single step
  // that keeps run_on usable here.
  sarvik::EGraph egraph = run_on("", "(run typing_rules)");
  std::vector<std::string> names;
  // Collects the names in the rule set's own iteration order. The comparison of vectors then fails
  // on a renamed, missing, extra or moved rule.
  for (const auto& [name, rule] : egraph.rulesets().find("BOUND_ANALYSIS")->second.rules()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "constant-bounds", "reflexivity", "leq-leq-trans", "leq-of-lb", "leq-of-ub", "ub-of-leq",
                       "lb-of-leq", "leq-of-ub-le-lb", "lt-leq-trans", "leq-lt-trans", "lt-to-leq", "leq-of-scalars",
                       "lt-of-scalars", "nonzer-const", "negative-const", "positive-const", "positive-nonzero",
                       "negative-nonzero", "lb-to-positive", "ub-to-negative", "unifies-to-eql", "ub-thinning-leq",
                       "lb-thinning-leq", "ub-of-neg", "lb-of-neg", "lb-of-add", "ub-of-add", "lb-of-sub",
                       "ub-of-sub", "bounds-of-mul"}));
  // A plain declaration: a second call is the engine's refusal.
  EXPECT_NE(refusal_of(declare_bound_analysis_rules(egraph)), "");
}

// Bounds and signs derived from constants, declared bounds, the structure
// of sums, differences, products and negations, and along at-most facts.
TEST_P(AnalysisRuleSets, BoundsAndSigns) {
  const std::string x = fvar("x"), y = fvar("y"), a = fvar("a"), b = fvar("b"), c = fvar("c");
  const std::string sum = bin(x, "BAdd", y), diff = bin(x, "BSub", y), prod = bin(x, "BMul", y), minus_y = neg(y);
  // A nullopt bound asserts that the table has no row for the term. The signs must be listed as
  // positive, negative, non_zero, the order in which the loop below collects them.
  struct Case {
    const char* what;
    std::string facts;
    std::string term;
    std::optional<std::string> lower, upper;
    std::vector<const char*> signs;  // of positive, negative, non_zero
  };
  // With x in [1, 5] and y in [-2, 3], the sum is [1 - 2, 5 + 3] = [-1, 8] and the difference [1 -
  // 3, 5 + 2] = [-2, 7]. The product takes the extremes of -2, 3, -10 and 15, and the negation
  // swaps the ends of y to give [-3, 2]. Each of these intervals reaches both sides of zero, so no
  // sign follows.
  const std::string xy = scalar_typed(x) + scalar_typed(y) + within(x, "1.0", "5.0") + within(y, "-2.0", "3.0");
  // Lower bounds 1 and 2 add up to 3, which makes the sum positive, while its upper bound stays
  // open. The product gets neither bounds nor a sign, although both factors are positive.
  const std::string lower_only = scalar_typed(x) + scalar_typed(y) + have(bin(scalar("1.0"), "BLeq", x)) +
                                 have(bin(scalar("2.0"), "BLeq", y)) + scalar_typed(sum) + scalar_typed(prod);
  // States 2 <= a <= b <= c <= 4. Only a has a lower bound of its own and only c an upper one, so
  // the other ends must travel through b.
  const std::string chain = scalar_typed(a) + scalar_typed(b) + scalar_typed(c) + have(bin(a, "BLeq", b)) +
                            have(bin(b, "BLeq", c)) + have(bin(c, "BLeq", scalar("4.0"))) +
                            have(bin(scalar("2.0"), "BLeq", a));
  // The signs are strict: zero is bounded by 0.0 on both sides and still gets none. In the
  // contradictory case the sign follows from the lower bound 5.0 alone.
  const std::vector<Case> cases = {
      {"a positive constant", "(Scalar 3.0)\n", scalar("3.0"), "3.0", "3.0", {"positive", "non_zero"}},
      {"a negative constant", "(Scalar -2.0)\n", scalar("-2.0"), "-2.0", "-2.0", {"negative", "non_zero"}},
      {"zero has no sign", "(Scalar 0.0)\n", scalar("0.0"), "0.0", "0.0", {}},
      {"declared bounds", scalar_typed(x) + within(x, "1.0", "5.0"), x, "1.0", "5.0", {"positive", "non_zero"}},
      {"a sum", xy + scalar_typed(sum), sum, "-1.0", "8.0", {}},
      {"a difference", xy + scalar_typed(diff), diff, "-2.0", "7.0", {}},
      {"a product", xy + scalar_typed(prod), prod, "-10.0", "15.0", {}},
      {"a negation", xy + scalar_typed(minus_y), minus_y, "-3.0", "2.0", {}},
      {"a sum of lower bounds only", lower_only, sum, "3.0", std::nullopt, {"positive", "non_zero"}},
      {"a product missing bounds", lower_only, prod, std::nullopt, std::nullopt, {}},
      {"upper bounds travel down a chain", chain, a, "2.0", "4.0", {"positive", "non_zero"}},
      {"lower bounds travel up a chain", chain, c, "2.0", "4.0", {"positive", "non_zero"}},
      // Nothing reports the contradiction; the bounds stay as stated.
      {"a lower bound above the upper", scalar_typed(x) + within(x, "5.0", "1.0"), x, "5.0", "1.0",
       {"positive", "non_zero"}},
      {"an expression that is not scalar", "(set (type_of " + x + ") (SetTy (ScalarTy (Float) (Dynamic))))\n" +
                                               scalar_typed(y) + scalar_typed(sum) + within(y, "1.0", "2.0"),
       sum, std::nullopt, std::nullopt, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new instance for each case keeps the facts about x and y from mixing, since most cases
    // reuse those names.
    sarvik::EGraph egraph = run_on(k.facts, kBounds);
    EXPECT_EQ(at(table(egraph, "lower_bound"), k.term), k.lower);
    EXPECT_EQ(at(table(egraph, "upper_bound"), k.term), k.upper);
    std::vector<const char*> signs;
    for (const char* sign : {"positive", "negative", "non_zero"}) {
      // Having a row is what gives the term the sign, so the printed value is ignored.
      if (at(table(egraph, sign), k.term)) signs.push_back(sign);
    }
    // Converted to strings because comparing the const char* elements would compare addresses and
    // not text.
    EXPECT_EQ(std::vector<std::string>(signs.begin(), signs.end()),
              std::vector<std::string>(k.signs.begin(), k.signs.end()));
  }
}

// Ordering facts: between constants in both directions, from touching
// intervals (never strict), reflexive only on scalar expressions.
TEST_P(AnalysisRuleSets, OrderingFacts) {
  const std::string a = fvar("a"), b = fvar("b"), s = fvar("s");
  // The constants are stated as bare terms so that the rules between constants have something to
  // match. Since a <= 1 and 1 <= b, the two intervals share the point 1, where a and b may be
  // equal. That gives a <= b but not a < b.
  const std::string facts = "(Scalar 1.0)\n(Scalar 2.0)\n" + scalar_typed(a) + scalar_typed(b) +
                            have(bin(a, "BLeq", scalar("1.0"))) + have(bin(scalar("1.0"), "BLeq", b)) +
                            "(set (type_of " + s + ") (SetTy (ScalarTy (Float) (Dynamic))))\n";
  sarvik::EGraph egraph = run_on(facts, kBounds);
  const std::map<std::string, std::string> known = table(egraph, "have");
  // False means only that the fact was not derived. The key must be the complete printed
  // condition.
  auto holds = [&](const std::string& c) { return known.contains(c); };
  EXPECT_TRUE(holds(bin(scalar("1.0"), "BLeq", scalar("2.0"))));
  EXPECT_TRUE(holds(bin(scalar("2.0"), "BGeq", scalar("1.0"))));
  EXPECT_TRUE(holds(bin(scalar("1.0"), "BLt", scalar("2.0"))));
  EXPECT_TRUE(holds(bin(scalar("2.0"), "BGt", scalar("1.0"))));
  EXPECT_FALSE(holds(bin(scalar("2.0"), "BLt", scalar("1.0"))));
  EXPECT_TRUE(holds(bin(a, "BLeq", b)));
  EXPECT_FALSE(holds(bin(a, "BLt", b)));
  EXPECT_TRUE(holds(bin(a, "BLeq", a)));
  EXPECT_TRUE(holds(bin(a, "BEql", a)));
  // The type fact has put s into the instance, so the missing reflexive facts come from its set
  // type and not from an absent term.
  EXPECT_FALSE(holds(bin(s, "BLeq", s)));
  EXPECT_FALSE(holds(bin(s, "BEql", s)));
}

// A later, weaker bound leaves the stored one; a tighter one replaces it.
TEST_P(AnalysisRuleSets, BoundsOnlyTighten) {
  const std::string x = fvar("x");
  sarvik::EGraph egraph = run_on(scalar_typed(x) + within(x, "1.0", "5.0"), kBounds);
  // Both new facts are true of x but weaker: 0 is below the stored 1, and 9 is above the stored 5.
  EXPECT_EQ(run_text(egraph, have(bin(scalar("0.0"), "BLeq", x)) + have(bin(x, "BLeq", scalar("9.0")))), "");
  // Stating a fact does not move the bounds by itself. The schedule has to run again before the
  // tables show its effect.
  EXPECT_EQ(run_text(egraph, std::string("(run-schedule ") + kBounds + ")"), "");
  EXPECT_EQ(at(table(egraph, "lower_bound"), x), "1.0");
  EXPECT_EQ(at(table(egraph, "upper_bound"), x), "5.0");
  // Now 2 is above the stored 1 and 4 is below the stored 5, so both bounds must move inwards.
  EXPECT_EQ(run_text(egraph, have(bin(scalar("2.0"), "BLeq", x)) + have(bin(x, "BLeq", scalar("4.0")))), "");
  EXPECT_EQ(run_text(egraph, std::string("(run-schedule ") + kBounds + ")"), "");
  EXPECT_EQ(at(table(egraph, "lower_bound"), x), "2.0");
  EXPECT_EQ(at(table(egraph, "upper_bound"), x), "4.0");
}

// Builds the list from the last argument, so that the first ends up outermost: {a, b} becomes
// (ConsExprs a (ConsExprs b (NilExprs))). No arguments give (NilExprs).
std::string call(const char* op, const std::vector<std::string>& args) {
  std::string list = "(NilExprs)";
  for (auto it = args.rbegin(); it != args.rend(); ++it) list = "(ConsExprs " + *it + " " + list + ")";
  return std::string("(Call (") + op + ") " + list + ")";
}
std::string typed(const std::string& e, const std::string& type) { return "(set (type_of " + e + ") " + type + ")\n"; }
// The dimensions follow vec-of with no space added, so each must bring its own leading space.
// Empty text gives an array without dimensions.
std::string array(const std::string& dims, bool jagged) {
  return "(ArrayLikeTy (ScalarTy (Binary) (Dynamic)) (MkArrayDims (vec-of" + dims + ")) " +
         (jagged ? "true" : "false") + ")";
}
// The leading space lets dimensions be chained: fixed(n) + fixed(m) is ready to pass to array.
std::string fixed(const std::string& n) { return " (Fixed (RangeNatTy " + n + "))"; }
std::string tuple(const std::vector<std::string>& items) {
  std::string list = "(NilExprs)";
  for (auto it = items.rbegin(); it != items.rend(); ++it) list = "(ConsExprs " + *it + " " + list + ")";
  return "(Tuple " + list + ")";
}

// Shapes, indices, keys and lengths after SHAPE_COMPUTATION: the terms the
// engine makes equal, and those it leaves apart.
TEST_P(AnalysisRuleSets, ShapeComputation) {
  const std::string x = fvar("x"), f = fvar("f"), g = fvar("g"), d = fvar("d"), s = fvar("S");
  const std::string shape_x = call("PShape", {x});
  // The position is written as a Scalar term, so the first dimension is 0.0.
  const std::string len0 = call("PLenAt", {x, scalar("0.0")});
  const std::string mapped = call("PMap", {f, x});
  const std::string twice = call("PMap", {g, mapped});
  struct Case {
    const char* what;
    std::string facts;
    std::string term, other;
    // When false, the check must fail, which shows that the engine has kept the two terms apart.
    bool equal;
  };
  const std::string nm = typed(x, array(fixed(fvar("N")) + fixed(fvar("M")), false));
  // Any tuple at all, matched without adding a term.
  const std::string kAnyTuple = "(Tuple t)";
  // The facts also state the terms to be compared, since a term absent from the instance cannot be
  // found equal to anything. The partial dictionary states S for that reason: its check must fail
  // because the keys differ from S, not because S is missing. For an inferred dimension, the
  // length term decides whether the shape gets a tuple.
  const std::vector<Case> cases = {
      {"fixed dimensions", nm + shape_x + "\n", shape_x, tuple({fvar("N"), fvar("M")}), true},
      {"no dimension", typed(x, array("", false)) + shape_x + "\n", shape_x, tuple({}), true},
      {"a jagged array", typed(x, array(fixed(fvar("N")), true)) + shape_x + "\n", shape_x, kAnyTuple, false},
      {"an AtMost dimension",
       typed(x, array(fixed(fvar("N")) + " (AtMost (RangeNatTy (FVar \"M\")))", false)) + shape_x + "\n", shape_x,
       kAnyTuple, false},
      {"a fixed dimension that is no range", typed(x, array(" (Fixed (ScalarTy (Natural) (Static)))", false)) +
                                                 shape_x + "\n",
       shape_x, kAnyTuple, false},
      {"an inferred dimension with its length", typed(x, array(" (InferredFromData)", false)) + shape_x + "\n" +
                                                    len0 + "\n",
       shape_x, tuple({len0}), true},
      {"an inferred dimension without its length", typed(x, array(" (InferredFromData)", false)) + shape_x + "\n",
       shape_x, kAnyTuple, false},
      {"the shape of a map", nm + call("PShape", {mapped}) + "\n", call("PShape", {mapped}),
       tuple({fvar("N"), fvar("M")}), true},
      {"nested maps' indices", call("PIndices", {twice}) + "\n" + call("PIndices", {x}) + "\n",
       call("PIndices", {twice}), call("PIndices", {x}), true},
      {"nested maps' lengths", call("PLenAt", {twice, scalar("1.0")}) + "\n" + call("PLenAt", {x, scalar("1.0")}) +
                                   "\n",
       call("PLenAt", {twice, scalar("1.0")}), call("PLenAt", {x, scalar("1.0")}), true},
      {"a map's keys", call("PDictKeys", {mapped}) + "\n" + call("PDictKeys", {x}) + "\n", call("PDictKeys", {mapped}),
       call("PDictKeys", {x}), true},
      {"keys of a total dictionary over a set",
       typed(d, "(TotalDictTy (ScalarTy (Float) (Dynamic)) (ElementOfTy " + s + "))") + call("PDictKeys", {d}) + "\n",
       call("PDictKeys", {d}), s, true},
      {"keys of a partial dictionary",
       typed(d, "(PartialDictTy (ScalarTy (Float) (Dynamic)) (ElementOfTy " + s + "))") + call("PDictKeys", {d}) +
           "\n" + s + "\n",
       call("PDictKeys", {d}), s, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The typing rules are not run here, so the types come only from the facts of the case.
    sarvik::EGraph egraph = run_on(k.facts, "(saturate (run SHAPE_COMPUTATION))");
    // A check that holds gives empty text and one that fails gives a message, so a single
    // comparison serves both outcomes.
    const std::string checked = run_text(egraph, "(check (= " + k.term + " " + k.other + "))");
    EXPECT_EQ(checked.empty(), k.equal) << checked;
  }
}

}  // namespace analysis_rule_sets_test
}  // namespace corvane::detection
