// The rules a problem's constraints and variables add before the schedule:
// a family's derived rule in CONSTRAINT_PROPAGATION and the bound rules of
// array and dictionary variables in MODEL_ANALYSIS, by name, by the exact
// query and action they hold, and by what they give once the engine runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_constraint_detection/analysis/constraint_facts.h"
#include "corvane_constraint_detection/analysis/family_derived_rule.h"
#include "corvane_constraint_detection/analysis/model_analysis.h"
#include "corvane_constraint_detection/analysis/shaped_bound_rules.h"
#include "corvane_constraint_detection/tests/detection_run_fixtures.h"
#include "corvane_constraint_detection/tests/hint_rules_fixture.h"
#include "corvane_sarvik/typing/type_of_actions.h"

namespace corvane::detection {
namespace family_and_bound_rules_test {

using namespace detection_fixtures;
using namespace hint_rules_fixture;
using sarvik_ast::AnalysisUniverse;
using AExpr = sarvik_ast::CVExpr<AnalysisUniverse>;
namespace ex = sarvik_ast::expr;

// Gives the names in the iteration order of the ruleset's map, and the tests compare the whole
// vector, so a change of order shows as a failure. The lookup is dereferenced directly: the
// ruleset must have been declared, which is why both callers first assert that Entered was not
// refused.
std::vector<std::string> rule_names(const sarvik::EGraph& egraph, const char* ruleset) {
  std::vector<std::string> names;
  for (const auto& [name, rule] : egraph.rulesets().find(ruleset)->second.rules()) names.push_back(name);
  return names;
}

// An engine declared as the detection run declares it, with the problem's
// model analysis and constraints entered as the run enters them (the
// index counting across all names) and its facts stated.
struct Entered {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  // Empty while no step has failed, otherwise the message of the step that stopped the set-up.
  // Tests assert that it is empty before they read the e-graph.
  std::string refused;

  explicit Entered(const model::Problem& problem) {
    refused = declare_run_tables(egraph);
    if (!refused.empty()) return;
    // The analysis and the constraints share this one record and this one list of facts. Both are
    // read only after the last constraint, to build the closing program.
    ARecord record;
    AFacts facts;
    // Names of placeholders, decision variables and named expressions are bound before anything is
    // entered, because the model analysis and the constraints are all handed this same
    // environment.
    sarvik_ast::ConversionEnv base = sarvik_ast::ConversionEnv::default_env();
    for (const auto& entry : problem.namespace_.placeholders()) base.bind_fresh(entry.first);
    for (const auto& entry : problem.namespace_.decision_vars()) base.bind_fresh(entry.first);
    for (const auto& entry : problem.namespace_.named_exprs()) base.bind_fresh(entry.first);
    refused = refusal_of(declare_model_analysis(problem, egraph, base, record, facts));
    // Declared outside both loops, so a name with several definitions uses up several numbers and
    // the next name carries on from there. The first constraint gets 0, and the count moves only
    // while nothing has been refused. The number ends up in the derived rule's name, as the 3 in
    // "constraint-assign-3-derived".
    std::size_t index = 0;
    for (const auto& [name, definitions] : problem.constraint_map) {
      for (const ast::Located<model::Constraint>& c : definitions) {
        if (refused.empty()) refused = refusal_of(register_constraint(egraph, c, index++, base, record, facts));
      }
    }
    // Comes after the loops so that the entries recorded for the analysis and for the constraints
    // get their type action too. The facts are then taken once and run as a single program, and
    // only if nothing was refused.
    for (const auto& entry : record.entries()) sarvik_typing::push_type_of_action(facts, entry.expr, entry.cvtype());
    if (refused.empty()) refused = refusal_of(sarvik_conversion::run_action_program(egraph, "facts", facts.take_actions()));
  }

  // "true" when the engine can check the fact after the program.
  std::string holds(const std::string& program, const std::string& fact) {
    // The program and the check go to the engine as one text, and an empty answer from run_text
    // means success; an answer of any other kind reads as "false". The e-graph is the member
    // itself, not a copy, so what a program adds stays for later calls, which can then pass "" as
    // their program.
    return run_text(egraph, program + "\n(check " + fact + ")") == "" ? "true" : "false";
  }
};

const std::string kPropagate = "(run-schedule (saturate (run CONSTRAINT_PROPAGATION)))";
// Both rulesets run in each round of the saturation, so a fact that one derives can feed the
// other, until neither adds anything new.
const std::string kAnalyse = "(run-schedule (saturate (run universe_rules) (run MODEL_ANALYSIS)))";

// Builds the list from its inner end, hence the reverse walk: {"A", "B"} first becomes (ConsExprs
// B (NilExprs)) and then (ConsExprs A (ConsExprs B (NilExprs))), which keeps the order of the
// subscripts. With no subscripts the list is just (NilExprs).
std::string sub(const std::string& base, const std::vector<std::string>& subscripts) {
  std::string list = "(NilExprs)";
  for (auto it = subscripts.rbegin(); it != subscripts.rend(); ++it) list = "(ConsExprs " + *it + " " + list + ")";
  return "(Subscript (FVar \"" + base + "\") " + list + " (MkNoExt))";
}
// Here the subscripts are a finished ConsExprs list, not a vector as in sub.
std::string instantiated(const std::string& name, const std::string& subscripts) {
  return "(MkConstraintSource \"" + name + "\" (Instantiated " + subscripts + "))";
}

// Singles a0, a1, a2 come first by name, so the family "assign" is the
// fourth constraint of the run whatever its own name's count; "b" is the
// fifth. The derived rule gives a member the e-graph knows to lie in the
// domain a source of its own, and no other term.
TEST(FamilyDerivedRule, NamedByTheRunIndexAndFiringForKnownMembers) {
  ModelBuilder m;
  m.natural("N");
  m.variable("x", {u_var("N")}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  model::Problem p = m.problem;
  // Families and singles are added out of name order on purpose of the check below: counted by
  // insertion, "b" would be 0 and "assign" 4, while the expected names carry 4 and 3.
  add(p, family(p, "b", u_var("N"), u_lam(u_eq(u_at("x", {u_bvar(0, 0)}), u_int(0)))));
  for (const char* name : {"a2", "a0", "a1"}) add(p, single(p, name, u_le(u_at("x", {u_int(0)}), u_int(1))));
  add(p, family(p, "assign", u_var("N"), u_lam(u_le(u_at("x", {u_bvar(0, 0)}), u_int(1)))));
  Entered e(p);
  ASSERT_EQ(e.refused, "");
  EXPECT_EQ(rule_names(e.egraph, "CONSTRAINT_PROPAGATION"),
            (std::vector<std::string>{"constraint-assign-3-derived", "constraint-b-4-derived"}));

  // States that 2 lies in N and then saturates. Only the first check passes this text; the checks
  // after it use an empty program and read the e-graph it left behind, so that one has to stay
  // first.
  const std::string member = "(belong_to (Scalar 2.0) (FVar \"N\"))\n" + kPropagate;
  const std::string at2 = "(Bin " + sub("x", {"(Scalar 2.0)"}) + " (BLeq) (Scalar 1.0))";
  const std::string at7 = "(Bin " + sub("x", {"(Scalar 7.0)"}) + " (BLeq) (Scalar 1.0))";
  const std::string source2 = instantiated("assign", "(ConsExprs (Scalar 2.0) (NilExprs))");
  // The first fact binds s to the set stored for the term, so it fails when the term has no entry;
  // the second looks for the source in that set. Other sources in the set would not disturb the
  // check.
  EXPECT_EQ(e.holds(member, "(= s (constraint_sources " + at2 + ")) (set-contains s " + source2 + ")"), "true");
  // Nothing states that 7 lies in N, so neither x[7] nor the inequality on it may have an entry in
  // constraint_sources.
  EXPECT_EQ(e.holds("", "(= s (constraint_sources " + sub("x", {"(Scalar 7.0)"}) + "))"), "false");
  EXPECT_EQ(e.holds("", "(= s (constraint_sources " + at7 + "))"), "false");
  // Both families range over N, so the single stated membership fires the rule of "b" as well. Its
  // body is the equality x[2] == 0, and the source found there names "b" with the same subscript
  // 2.
  const std::string eq2 = "(Bin " + sub("x", {"(Scalar 2.0)"}) + " (BEql) (Scalar 0.0))";
  EXPECT_EQ(e.holds("", "(= s (constraint_sources " + eq2 + ")) (set-contains s " +
                            instantiated("b", "(ConsExprs (Scalar 2.0) (NilExprs))") + ")"),
            "true");
}

// Variables with fixed nonces, so that their pattern names are known.
sarvik_ast::Variable variable(const char* name, std::int64_t nonce) {
  // The 0 and the nonce are visible when a variable stays a ground term: k with nonce 13 prints as
  // (Var (MkVar "k" 0 (MkNonce 13))).
  return sarvik_ast::Variable{Symbol::intern(name), 0, {nonce}};
}
AExpr var(const sarvik_ast::Variable& v) { return AExpr::make(ex::Var{v}); }
AExpr fvar(const char* name) { return AExpr::make(ex::FVar{Symbol::intern(name)}); }
AExpr tuple(std::vector<AExpr> items) { return AExpr::make(ex::Tuple<AnalysisUniverse>{std::move(items)}); }
AExpr leq(AExpr l, AExpr r) { return AExpr::make(ex::Bin<AnalysisUniverse>{std::move(l), sarvik_ast::MathBinOp::Leq, std::move(r)}); }
// The empty last field is what prints as (MkNoExt ) in the expected texts.
AExpr at(const char* base, std::vector<AExpr> subscripts) {
  return AExpr::make(ex::Subscript<AnalysisUniverse>{fvar(base), std::move(subscripts), {}});
}

// Puts the name, the facts and the actions in one line with bars between them, so one string
// comparison covers content, order and spacing. A rule without facts would read "name | |" and
// then its actions.
std::string rule_text(const DetectionRule& rule) {
  std::string out = rule.name + " |";
  for (const sarvik::Fact& f : rule.facts) out += " " + f.to_string();
  out += " |";
  for (const sarvik::Action& a : rule.actions) out += " " + a.to_string();
  return out;
}

// Calls family_derived_rule directly, without an engine. The comprehension's term is a pair of the
// parameter and the constraint body. The conditions become the query in their own order, and the
// parameter's components become the subscripts of the Instantiated source.
TEST(FamilyDerivedRule, QueryAndActionOfTheComprehension) {
  const sarvik_ast::Variable i = variable("i", 11), j = variable("j", 12), k = variable("k", 13);
  // The pattern names are asked of the variables and not spelled out, so the expected texts follow
  // whatever form pattern_var_name gives.
  const std::string pi = i.pattern_var_name(), pj = j.pattern_var_name(), pk = k.pattern_var_name();
  using sarvik_ast::cond::BelongTo;
  using sarvik_ast::cond::Let;
  using sarvik_ast::cond::SuchThat;
  struct Case {
    const char* what;
    // Its term tuple must have exactly two items, the parameter and the body; the refusal at the
    // end of the test covers a tuple of one.
    AComprehension c;
    std::string rule;
  };
  const std::vector<Case> cases = {
      {"a parameter over a plain set",
       {tuple({var(i), leq(at("x", {var(i)}), AExpr::make(ex::Scalar{1.0}))}),
        {ACondition{BelongTo<AnalysisUniverse>{var(i), fvar("N"), {}}}}},
       "constraint-assign-3-derived | (belong_to " + pi + " (FVar \"N\")) | (set (constraint_sources (Bin (Subscript (FVar \"x\") (ConsExprs " +
           pi + " (NilExprs )) (MkNoExt )) (BLeq ) (Scalar 1.0))) (set-of (MkConstraintSource \"assign\" (Instantiated (ConsExprs " +
           pi + " (NilExprs ))))))"},
      // A pair parameter: two subscripts in component order; a Let binds
      // its left side, a SuchThat nothing, and a variable the conditions
      // do not bind (k) stays a ground term.
      {"a pair parameter with a let and a condition",
       {tuple({tuple({var(i), var(j)}), leq(at("x", {var(i), var(j)}), var(k))}),
        {ACondition{BelongTo<AnalysisUniverse>{tuple({var(i), var(j)}), fvar("S"), {}}},
         ACondition{SuchThat<AnalysisUniverse>{leq(var(i), var(j))}}}},
       "constraint-assign-3-derived | (belong_to (Tuple (ConsExprs " + pi + " (ConsExprs " + pj + " (NilExprs )))) (FVar \"S\")) (have (Bin " +
           pi + " (BLeq ) " + pj + ")) | (set (constraint_sources (Bin (Subscript (FVar \"x\") (ConsExprs " + pi + " (ConsExprs " + pj +
           " (NilExprs ))) (MkNoExt )) (BLeq ) (Var (MkVar \"k\" 0 (MkNonce 13))))) (set-of (MkConstraintSource \"assign\" (Instantiated (ConsExprs " +
           pi + " (ConsExprs " + pj + " (NilExprs )))))))"},
      {"a let",
       {tuple({var(k), leq(var(k), AExpr::make(ex::Scalar{1.0}))}),
        {ACondition{BelongTo<AnalysisUniverse>{var(i), fvar("N"), {}}},
         ACondition{Let<AnalysisUniverse>{var(k), at("y", {var(i)})}}}},
       "constraint-assign-3-derived | (belong_to " + pi + " (FVar \"N\")) (= " + pk + " (Subscript (FVar \"y\") (ConsExprs " + pi +
           " (NilExprs )) (MkNoExt ))) | (set (constraint_sources (Bin " + pk + " (BLeq ) (Scalar 1.0))) (set-of (MkConstraintSource \"assign\" (Instantiated (ConsExprs " +
           pk + " (NilExprs ))))))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rule = family_derived_rule("assign", 3, c.c);
    // Has to be an assertion that ends the test, since the next line takes the rule's value.
    ASSERT_TRUE(rule.ok()) << rule.error().message();
    EXPECT_EQ(rule_text(rule.value()), c.rule);
  }
  // The term holds the parameter but no body. The test looks for a part of the message, so words
  // around it may change freely.
  auto refused = family_derived_rule("assign", 3, AComprehension{tuple({var(i)}), {}});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("expected instrumented comprehension term tuple of length 2"), std::string::npos)
      << refused.error().message();
}


// x in [0, 10] of shape (N, M), v of shape [N] in [0, 5], a scalar y,
// d keyed by strings and e keyed by (N, the labels of C), w below i + j,
// and t above the tensor L.
model::Problem shaped_problem() {
  ModelBuilder m;
  m.natural("N");
  m.natural("M");
  m.label("C");
  m.variable("x", {u_var("N"), u_var("M")}, u_int(0), u_int(10), model::DecisionVarKind::Integer);
  m.variable("v", {u_var("N")}, u_float(0), u_float(5));
  // With no shape there is no index to range over, and the expected rules for y are none.
  m.variable("y", {});
  // No bounds are passed for d here, yet a later test expects d["a"] <= 10, so a change to the
  // default upper bound of dict_variable breaks that test.
  m.dict_variable("d", u_list({u_str("a"), u_str("b")}));
  m.dict_variable("e", u_tuple({u_var("N"), u_labels("C")}));
  // The upper bound is a function of both indices, which gives the "func" rules on that side,
  // while the constant lower bound gives "scalar" ones.
  m.variable("w", {u_var("N"), u_var("M")}, u_float(0), u_pair_lam(u_add(u_bvar(0, 0), u_bvar(0, 1))));
  // L has the same shape as t, so the lower bound of t[i, j] is the element L[i, j]. This is the
  // case behind the "tensor" rule names.
  m.placeholder("L", model::DtypeAnnotation{ScalarKind::Float}, 2,
                std::vector<std::optional<LExpr>>{u_var("N"), u_var("M")});
  m.variable("t", {u_var("N"), u_var("M")}, u_var("L"), u_float(10));
  return m.problem;
}

std::vector<std::string> rules_of(const std::vector<std::string>& all, const std::string& variable) {
  std::vector<std::string> out;
  for (const std::string& name : all) {
    // The dashes on both sides make the whole variable name match: "-bound-x-" is found in
    // "lower-bound-x-opaque-scalar", but would not be found for a variable named "x2". The order
    // of the input is kept.
    if (name.find("-bound-" + variable + "-") != std::string::npos) out.push_back(name);
  }
  return out;
}

// A rule name is made of the side, the variable, the index pattern and the kind of bound. Two
// indices give three patterns on two sides, six rules; one index gives only "components", two
// rules. The kind is chosen for each side separately, as w and t show.
TEST(ShapedBoundRules, OneRulePerSideAndIndexPattern) {
  Entered e(shaped_problem());
  ASSERT_EQ(e.refused, "");
  const std::vector<std::string> all = rule_names(e.egraph, "MODEL_ANALYSIS");
  struct Case {
    std::string variable;
    std::vector<std::string> rules;
  };
  const std::vector<Case> cases = {
      {"x",
       {"lower-bound-x-components-scalar", "lower-bound-x-opaque-scalar", "lower-bound-x-tuple-scalar",
        "upper-bound-x-components-scalar", "upper-bound-x-opaque-scalar", "upper-bound-x-tuple-scalar"}},
      {"v", {"lower-bound-v-components-scalar", "upper-bound-v-components-scalar"}},
      {"y", {}},
      {"d", {"lower-bound-d-components-scalar", "upper-bound-d-components-scalar"}},
      {"e",
       {"lower-bound-e-components-scalar", "lower-bound-e-opaque-scalar", "lower-bound-e-tuple-scalar",
        "upper-bound-e-components-scalar", "upper-bound-e-opaque-scalar", "upper-bound-e-tuple-scalar"}},
      {"w",
       {"lower-bound-w-components-scalar", "lower-bound-w-opaque-scalar", "lower-bound-w-tuple-scalar",
        "upper-bound-w-components-func", "upper-bound-w-opaque-func", "upper-bound-w-tuple-func"}},
      {"t",
       {"lower-bound-t-components-tensor", "lower-bound-t-opaque-tensor", "lower-bound-t-tuple-tensor",
        "upper-bound-t-components-scalar", "upper-bound-t-opaque-scalar", "upper-bound-t-tuple-scalar"}},
  };
  for (const Case& c : cases) EXPECT_EQ(rules_of(all, c.variable), c.rules) << c.variable;
}

// Same layout as rule_text, with a last part for the arguments: the terms that stand for the
// element's indices, one for each index.
std::string pattern_text(const IndexPattern& p) {
  std::string out = p.name + " | " + p.pattern.to_string() + " |";
  for (const sarvik::Fact& f : p.facts) out += " " + f.to_string();
  out += " |";
  for (const sarvik::Expr& a : p.arguments) out += " " + a.to_string();
  return out;
}

std::vector<std::string> pattern_texts(const std::vector<IndexPattern>& patterns) {
  std::vector<std::string> out;
  for (const IndexPattern& p : patterns) out.push_back(pattern_text(p));
  return out;
}

// The term an index of the first axis of x must belong to. The length call itself stands as the
// set in belong_to, and the axis number is written as a Scalar.
const std::string kLen0 = "(Call (PLenAt ) (ConsExprs (FVar \"x\") (ConsExprs (Scalar 0.0) (NilExprs ))))";
const std::string kLen1 = "(Call (PLenAt ) (ConsExprs (FVar \"x\") (ConsExprs (Scalar 1.0) (NilExprs ))))";
std::string keys_of(const char* v) { return "(Call (PDictKeys ) (ConsExprs (FVar \"" + std::string(v) + "\") (NilExprs )))"; }
// The first component read out of a subscript list that is matched as a whole. The "opaque"
// pattern has no variable for a single index, so its arguments are such accesses.
const std::string kAcc0 = "(Subscript (Tuple ?i-tup) (ConsExprs (Scalar 0.0) (NilExprs )) (MkNoExt ))";
const std::string kAcc1 = "(Subscript (Tuple ?i-tup) (ConsExprs (Scalar 1.0) (NilExprs )) (MkNoExt ))";

TEST(ShapedBoundRules, TheIndexPatternsOfArraysAndDictionaries) {
  const model::Problem p = shaped_problem();
  sarvik_ast::ConversionEnv env = sarvik_ast::ConversionEnv::default_env();
  // Binding the placeholders is enough here: the keys of e mention N, and those of d are plain
  // strings.
  for (const auto& entry : p.namespace_.placeholders()) env.bind_fresh(entry.first);
  ARecord record;
  // Both the lookup by name and the std::get throw if the name is unknown or the variable is not a
  // dictionary, so this serves only d and e.
  const auto keys = [&](const char* name) {
    return std::get<model::DecisionVarRepr::Dict>(p.namespace_.decision_vars().at(Symbol::intern(name)).inner.repr.v).keys;
  };
  const std::string sub_x = "(Subscript (FVar \"x\") ?i-tup (MkNoExt ))";
  // "components" matches a list with two visible elements, "opaque" keeps the list as the one
  // variable ?i-tup, and "tuple" equates that variable with a tuple of two new names. The 42 is
  // the suffix of those names, as in s_0_42 and s_1_42.
  EXPECT_EQ(pattern_texts(array_index_patterns(Symbol::intern("x"), 2, 42)),
            (std::vector<std::string>{
                "components | (Subscript (FVar \"x\") (ConsExprs ?i_0 (ConsExprs ?i_1 (NilExprs ))) (MkNoExt )) | (belong_to ?i_0 " +
                    kLen0 + ") (belong_to ?i_1 " + kLen1 + ") | ?i_0 ?i_1",
                "opaque | " + sub_x + " | (belong_to (Tuple ?i-tup) (Tuple (ConsExprs " + kLen0 + " (ConsExprs " + kLen1 +
                    " (NilExprs ))))) | " + kAcc0 + " " + kAcc1,
                "tuple | " + sub_x + " | (= (Tuple ?i-tup) (Tuple (ConsExprs s_0_42 (ConsExprs s_1_42 (NilExprs ))))) (belong_to s_0_42 " +
                    kLen0 + ") (belong_to s_1_42 " + kLen1 + ") | s_0_42 s_1_42"}));
  EXPECT_EQ(pattern_texts(array_index_patterns(Symbol::intern("x"), 1, 42)),
            (std::vector<std::string>{"components | (Subscript (FVar \"x\") (ConsExprs ?i_0 (NilExprs )) (MkNoExt )) | (belong_to ?i_0 " +
                                      kLen0 + ") | ?i_0"}));
  // With one key the index must belong to the key set of d itself, a PDictKeys call, where an
  // array has its axis length.
  EXPECT_EQ(pattern_texts(dict_index_patterns(Symbol::intern("d"), keys("d"), env, record, 42)),
            (std::vector<std::string>{"components | (Subscript (FVar \"d\") (ConsExprs ?i_0 (NilExprs )) (MkNoExt )) | (belong_to ?i_0 " +
                                      keys_of("d") + ") | ?i_0"}));
  const std::string labels = "(Call (PIterCategoryLabels ) (ConsExprs (Str \"C\") (NilExprs )))";
  const std::string sub_e = "(Subscript (FVar \"e\") ?i-tup (MkNoExt ))";
  // For pair keys the set depends on the pattern: "components" and "tuple" test each index against
  // its own set, N or the labels of C, while "opaque" tests the whole tuple against the key set of
  // e.
  EXPECT_EQ(pattern_texts(dict_index_patterns(Symbol::intern("e"), keys("e"), env, record, 42)),
            (std::vector<std::string>{
                "components | (Subscript (FVar \"e\") (ConsExprs ?i_0 (ConsExprs ?i_1 (NilExprs ))) (MkNoExt )) | (belong_to ?i_0 (FVar \"N\")) (belong_to ?i_1 " +
                    labels + ") | ?i_0 ?i_1",
                "opaque | " + sub_e + " | (belong_to (Tuple ?i-tup) " + keys_of("e") + ") | " + kAcc0 + " " + kAcc1,
                "tuple | " + sub_e + " | (= (Tuple ?i-tup) (Tuple (ConsExprs s_0_42 (ConsExprs s_1_42 (NilExprs ))))) (belong_to s_0_42 (FVar \"N\")) (belong_to s_1_42 " +
                    labels + ") | s_0_42 s_1_42"}));
}

// The rules state the bounds of the elements the e-graph knows to lie in
// the index sets, and of no other: a Scalar bound as it is, a function
// bound at the element's indices.
TEST(ShapedBoundRules, BoundsOfKnownElements) {
  Entered e(shaped_problem());
  ASSERT_EQ(e.refused, "");
  // Three memberships are stated: 1 in N, 2 in M and "a" in the keys of d. They are enough for
  // v[1], for the elements [1, 2] of x, w, L and t, and for d["a"].
  const std::string known =
      "(belong_to (Scalar 1.0) (FVar \"N\")) (belong_to (Scalar 2.0) (FVar \"M\"))\n"
      "(belong_to (Str \"a\") " + keys_of("d") + ")\n" + kAnalyse;
  const std::string v1 = sub("v", {"(Scalar 1.0)"});
  const std::string w12 = sub("w", {"(Scalar 1.0)", "(Scalar 2.0)"});
  struct Case {
    std::string fact;
    // Text and not a bool, to be compared directly with the result of Entered::holds.
    std::string holds;
  };
  // Membership must be known to the e-graph, not just true in the problem: "b" is a declared key
  // of d, yet its bound is expected to be absent because nobody stated it, and so is the one for
  // v[3]. For w[1, 2] the bound i + j is expected as the term 1 + 2 with the indices put in.
  const std::vector<Case> cases = {
      {"(have (Bin (Scalar 0.0) (BLeq) " + v1 + "))", "true"},
      {"(have (Bin " + v1 + " (BLeq) (Scalar 5.0)))", "true"},
      {"(have (Bin " + sub("v", {"(Scalar 3.0)"}) + " (BLeq) (Scalar 5.0)))", "false"},
      {"(have (Bin " + sub("x", {"(Scalar 1.0)", "(Scalar 2.0)"}) + " (BLeq) (Scalar 10.0)))", "true"},
      {"(have (Bin " + w12 + " (BLeq) (Bin (Scalar 1.0) (BAdd) (Scalar 2.0))))", "true"},
      {"(have (Bin " + sub("d", {"(Str \"a\")"}) + " (BLeq) (Scalar 10.0)))", "true"},
      {"(have (Bin " + sub("L", {"(Scalar 1.0)", "(Scalar 2.0)"}) + " (BLeq) " + sub("t", {"(Scalar 1.0)", "(Scalar 2.0)"}) + "))",
       "true"},
      {"(have (Bin " + sub("d", {"(Str \"b\")"}) + " (BLeq) (Scalar 10.0)))", "false"},
  };
  // Runs once before the loop, so the cases only check and their order does not matter.
  run_text(e.egraph, known);
  for (const Case& c : cases) EXPECT_EQ(e.holds("", c.fact), c.holds) << c.fact;
}

}  // namespace family_and_bound_rules_test
}  // namespace corvane::detection
