// The detection predicates, the SOS1 rules and the one-hot rule, on the
// run's declarations with constraint facts stated in the engine's command
// language, at 1 and 15 worker threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_constraint_detection/tests/hint_rules_fixture.h"
#include "sarvik/concurrency/worker_pool.h"

namespace corvane::detection {
namespace hint_rules_test {

using namespace hint_rules_fixture;
using Kinds = std::vector<ConstraintHintName>;
using Rows = std::vector<std::string>;

const Kinds kBoth = {ConstraintHintName::OneHot, ConstraintHintName::Sos1};

class HintRules : public ::testing::TestWithParam<std::size_t> {
 protected:
  sarvik::ScopedThreadCount threads_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Threads, HintRules, ::testing::Values(1, 15));

std::vector<std::string> rule_names(const sarvik::EGraph& egraph, const char* ruleset) {
  std::vector<std::string> names;
  for (const auto& [name, rule] : egraph.rulesets().find(ruleset)->second.rules()) names.push_back(name);
  return names;
}

sarvik::EGraph engine_with(const Kinds& kinds) {
  std::string refused;
  sarvik::EGraph egraph = detection_engine(kinds, refused);
  EXPECT_EQ(refused, "");
  return egraph;
}

// Facts in the engine's notation.
std::string typed(const std::string& name, const std::string& type) {
  return "(set (type_of (FVar \"" + name + "\")) " + type + ")\n";
}
const std::string kBinary = "(ScalarTy (Binary) (Dynamic))";
const std::string kFloat = "(ScalarTy (Float) (Dynamic))";
std::string var(const std::string& name) { return "(FVar \"" + name + "\")"; }
std::string add(const std::string& l, const std::string& r) { return "(Bin " + l + " (BAdd) " + r + ")"; }
std::string cmp(const std::string& l, const char* op, const std::string& r) {
  return "(Bin " + l + " (" + op + ") " + r + ")";
}
std::string scalar(const char* f) { return std::string("(Scalar ") + f + ")"; }
std::string single(const std::string& name) { return "(MkConstraintSource \"" + name + "\" (Single))"; }
// The constraint `name` whose comparison is `comparison`.
std::string constraint(const std::string& name, const std::string& comparison) {
  return "(set (constraint_sources " + comparison + ") (set-of " + single(name) + "))\n";
}
// 0 <= v and v <= bound known, as declared bounds give them.
std::string bounded(const std::string& v, const char* bound) {
  return "(have " + cmp(scalar("0.0"), "BLeq", v) + ")\n(have " + cmp(v, "BLeq", scalar(bound)) + ")\n";
}
std::string big_m(const std::string& name, const std::string& c, const char* m, const std::string& x) {
  return constraint(name, cmp(c, "BLeq", "(Bin " + scalar(m) + " (BMul) " + x + ")"));
}

// The hints after `iterations` passes of the schedule on the facts.
Rows hints_of(const Kinds& kinds, const std::string& facts, std::uint64_t iterations) {
  sarvik::EGraph egraph = engine_with(kinds);
  const std::string stated = run_text(egraph, facts);
  if (!stated.empty()) return {stated};
  const std::string run = run_detection(egraph, iterations);
  if (!run.empty()) return {run};
  return hint_rows(egraph);
}

TEST_P(HintRules, EachKindInstallsItsRulesAndFunctions) {
  const std::vector<std::string> predicates = {
      "constraint_source_to_have", "set_like_of_set", "set_like_of_array_like", "set_like_of_total_dict",
      "set_like_of_partial_dict", "all_binary_vars_single_var", "all_binary_vars_subscript_of_single_var",
      "all_binary_vars_union",
      // The one rewrite has no name: the engine lists it by its text.
      "(rewrite (VarsFamily (NilConditions ) (VarsVar x (NilExprs ))) (VarsSet x) :ruleset DETECTION_PREDICATES)",
      "all_binary_vars_family", "all_binary_vars_set", "sum_of_vars_single_var", "sum_of_vars_subscript_of_single_var",
      "sum_of_vars_sum", "sum_of_vars_set_like", "sum_of_vars_add"};
  const std::vector<std::string> one_hot = {"one-hot-rule"};
  const std::vector<std::string> sos1 = {
      "sos1-binary", "sos1-candidate-single-var-instance", "sos1-candidate-single-var-single",
      "sos1-candidate-single-var-subscripted", "sos1-candidate-union", "sos1-candidate-family", "sos1-from-candidate"};
  auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    Kinds kinds;
    std::vector<std::string> rules;
    bool has_candidates;
  };
  for (const Case& c : std::vector<Case>{{{}, predicates, false},
                                         {{ConstraintHintName::OneHot}, joined(predicates, one_hot), false},
                                         {{ConstraintHintName::Sos1}, joined(predicates, sos1), true},
                                         {kBoth, joined(joined(predicates, one_hot), sos1), true}}) {
    SCOPED_TRACE(c.kinds.size());
    sarvik::EGraph egraph = engine_with(c.kinds);
    EXPECT_EQ(rule_names(egraph, "DETECTION_PREDICATES"), c.rules);
    EXPECT_TRUE(rule_names(egraph, "CONSTRAINT_PROPAGATION").empty());
    EXPECT_EQ(run_text(egraph, "(print-size partial_sos1_candidate)").starts_with("error: "), !c.has_candidates);
  }
}

// The predicates and the one-hot rule accept what exists and add nothing
// again; the SOS1 function is a plain declaration, refused the second time
// with nothing added.
TEST_P(HintRules, SecondCallsAddNothing) {
  sarvik::EGraph egraph = engine_with(kBoth);
  const std::vector<std::string> before = rule_names(egraph, "DETECTION_PREDICATES");
  EXPECT_EQ(refusal_of(declare_detection_predicates(egraph)), "");
  EXPECT_EQ(refusal_of(declare_hint_rules(ConstraintHintName::OneHot, egraph)), "");
  EXPECT_EQ(refusal_of(declare_hint_functions(ConstraintHintName::OneHot, egraph)), "");
  const std::string refused = refusal_of(declare_hint_functions(ConstraintHintName::Sos1, egraph));
  EXPECT_TRUE(refused.starts_with("Internal error: the e-graph engine failed during constraint detection.\n\n"))
      << refused;
  // The command's span names the builder in this library.
  EXPECT_TRUE(refused.ends_with("corvane_constraint_detection/rules/hint_kind_rules.cpp\n"
                                "Function already bound partial_sos1_candidate"))
      << refused;
  EXPECT_EQ(rule_names(egraph, "DETECTION_PREDICATES"), before);
}

// What each expression adds up, and whether that set is all binary. Only
// plain sums of dynamic variables have a sum: no rule here takes a
// coefficient, a subtraction or a constant apart.
TEST_P(HintRules, SumsOfVariables) {
  const std::string subscripted = "(Subscript (FVar \"X\") (ConsExprs (Scalar 0.0) (NilExprs)) (MkNoExt))";
  const std::string integer_element = "(Subscript (FVar \"I\") (ConsExprs (Scalar 1.0) (NilExprs)) (MkNoExt))";
  const std::string conds = "(ConsConditions (SuchThat (Bool true)) (NilConditions))";
  const std::string types =
      typed("x", kBinary) + typed("y", kBinary) + typed("c", kFloat) + typed("n", "(ScalarTy (Natural) (Dynamic))") +
      typed("i", "(ScalarTy (Integer) (Dynamic))") + typed("p", "(ScalarTy (Binary) (Static))") +
      typed("I", "(ArrayLikeTy (ScalarTy (Integer) (Dynamic)) (MkArrayDims (vec-of (Fixed (RangeNatTy (Scalar "
                 "3.0))))) false)") +
      typed("X", "(ArrayLikeTy " + kBinary + " (MkArrayDims (vec-of (Fixed (RangeNatTy (Scalar 3.0))))) false)") +
      typed("C", "(SetTy " + kFloat + ")") +
      // Values binary, keys continuous: a dictionary holds its values.
      typed("D", "(TotalDictTy " + kBinary + " " + kFloat + ")") +
      typed("K", "(TotalDictTy " + kFloat + " " + kBinary + ")") + "(set (type_of " + subscripted + ") " + kBinary +
      ")\n" + "(set (type_of " + integer_element + ") (ScalarTy (Integer) (Dynamic)))\n";
  const std::string vx = "(VarsVar \"x\" (NilExprs))";
  const std::string vy = "(VarsVar \"y\" (NilExprs))";
  struct Case {
    std::string expr;
    std::string sum;  // the extracted sum_of_vars, empty for none
    bool all_binary;
  };
  const std::vector<Case> cases = {
      {var("x"), vx, true},
      {add(var("x"), var("y")), "(VarsUnion " + vx + " " + vy + ")", true},
      // The operands keep their order.
      {add(var("y"), var("x")), "(VarsUnion " + vy + " " + vx + ")", true},
      {add(var("x"), var("c")), "(VarsUnion " + vx + " (VarsVar \"c\" (NilExprs)))", false},
      // Every kind of variable has a sum; only binary ones are all binary.
      {var("n"), "(VarsVar \"n\" (NilExprs))", false},
      {add(var("i"), var("x")), "(VarsUnion (VarsVar \"i\" (NilExprs)) " + vx + ")", false},
      {add(subscripted, integer_element),
       "(VarsUnion (VarsVar \"X\" (ConsExprs (Scalar 0.0) (NilExprs))) (VarsVar \"I\" (ConsExprs (Scalar 1.0) "
       "(NilExprs))))",
       false},
      {subscripted, "(VarsVar \"X\" (ConsExprs (Scalar 0.0) (NilExprs)))", true},
      {add(add(var("x"), var("y")), var("x")), "(VarsUnion (VarsUnion " + vx + " " + vy + ") " + vx + ")", true},
      {"(Bin (FVar \"x\") (BSub) (FVar \"y\"))", "", false},
      {add("(Bin (Scalar 2.0) (BMul) (FVar \"x\"))", var("y")), "", false},
      {add(add(var("x"), var("y")), scalar("3.0")), "", false},
      // A placeholder is fixed before solving.
      {var("p"), "", false},
      {add(var("x"), var("p")), "", false},
      {"(Fold (Sum) (NilConditions) (FVar \"X\"))", "(VarsSet \"X\")", true},
      {"(Fold (Sum) (NilConditions) (FVar \"C\"))", "(VarsSet \"C\")", false},
      {"(Fold (Sum) (NilConditions) (FVar \"D\"))", "(VarsSet \"D\")", true},
      {"(Fold (Sum) (NilConditions) (FVar \"K\"))", "(VarsSet \"K\")", false},
      {"(Fold (Sum) " + conds + " " + subscripted + ")",
       "(VarsFamily (ConsConditions (SuchThat (Bool true)) (NilConditions)) (VarsVar \"X\" (ConsExprs (Scalar 0.0) "
       "(NilExprs))))",
       true},
      // Only a whole collection summed over no conditions is its set form.
      {"(Fold (Sum) " + conds + " (FVar \"X\"))", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    sarvik::EGraph egraph = engine_with(kBoth);
    ASSERT_EQ(run_text(egraph, types + constraint("k", cmp(c.expr, "BEql", scalar("1.0")))), "");
    // The predicates alone: the algebra would give these sums other forms
    // (2 * x as x + x, y + x beside x + y), which the mapping then judges.
    ASSERT_EQ(run_text(egraph, "(run-schedule (repeat 4 (saturate (run universe_rules)) (run DETECTION_PREDICATES)))"),
              "");
    const std::string sum = run_text(egraph, "(extract (sum_of_vars " + c.expr + "))");
    if (c.sum.empty()) {
      EXPECT_TRUE(sum.starts_with("error: ")) << sum;
      continue;
    }
    EXPECT_EQ(sum, c.sum + "\n");
    EXPECT_EQ(run_text(egraph, "(check (all_binary_vars (sum_of_vars " + c.expr + ")))").empty(), c.all_binary);
  }
}

// The sum of one variable over no conditions is its collection form.
TEST_P(HintRules, AnEmptyFamilyOfOneVariableIsItsSetForm) {
  sarvik::EGraph egraph = engine_with({});
  ASSERT_EQ(run_text(egraph, "(VarsFamily (NilConditions) (VarsVar \"x\" (NilExprs)))"), "");
  ASSERT_EQ(run_detection(egraph, 1), "");
  EXPECT_EQ(run_text(egraph, "(check (= (VarsFamily (NilConditions) (VarsVar \"x\" (NilExprs))) (VarsSet \"x\")))"),
            "");
}

const std::string kXY = typed("x", kBinary) + typed("y", kBinary);
// A row names a sum's variables, and a candidate's instances, in the
// order of the first form of the sum that the predicates reach; by then the
// algebra has put y + x beside x + y.
std::string vars_pair(const std::string& first, const std::string& second) {
  return "(VarsUnion (VarsVar \"" + first + "\" (NilExprs )) (VarsVar \"" + second + "\" (NilExprs )))";
}
std::string instance(const std::string& name, const std::string& subscripts = "(NilExprs )") {
  return "(ConstrsInstance (MkConstraintInstance \"" + name + "\" " + subscripts + "))";
}
// A single source as the engine prints it.
std::string printed_source(const std::string& name) { return "(MkConstraintSource \"" + name + "\" (Single ))"; }
// The binary SOS1 hint of x + y <= 1 under the constraint `name`.
std::string binary_xy(const std::string& name) {
  return "(Sos1 (set-of " + printed_source(name) + ") (ConstrsEmpty ) " + vars_pair("y", "x") + ")";
}

const std::string kOneHotXY = "(OneHot (set-of " + printed_source("k") + ") " + vars_pair("y", "x") + ")";
const std::string kSos1XY = binary_xy("k");

// The hints of one comparison with 1, by requested kinds: each kind finds
// only its own form, and nothing finds a sum that is not all binary or a
// right side other than the literal 1.
TEST_P(HintRules, HintsOfOneComparison) {
  const std::string x_plus_y = add(var("x"), var("y"));
  const Kinds one_hot = {ConstraintHintName::OneHot};
  const Kinds sos1 = {ConstraintHintName::Sos1};
  struct Case {
    Kinds kinds;
    std::string facts;
    Rows hints;
  };
  const std::vector<Case> cases = {
      {kBoth, constraint("k", cmp(x_plus_y, "BEql", scalar("1.0"))), {kOneHotXY}},
      {one_hot, constraint("k", cmp(x_plus_y, "BEql", scalar("1.0"))), {kOneHotXY}},
      {sos1, constraint("k", cmp(x_plus_y, "BEql", scalar("1.0"))), {}},
      {{}, constraint("k", cmp(x_plus_y, "BEql", scalar("1.0"))), {}},
      {kBoth, constraint("k", cmp(x_plus_y, "BLeq", scalar("1.0"))), {kSos1XY}},
      {sos1, constraint("k", cmp(x_plus_y, "BLeq", scalar("1.0"))), {kSos1XY}},
      {one_hot, constraint("k", cmp(x_plus_y, "BLeq", scalar("1.0"))), {}},
      {kBoth, constraint("k", cmp(x_plus_y, "BGeq", scalar("1.0"))), {}},
      {kBoth, constraint("k", cmp(x_plus_y, "BEql", scalar("2.0"))), {}},
      {kBoth, constraint("k", cmp(x_plus_y, "BLeq", scalar("2.0"))), {}},
      {kBoth, constraint("k", cmp(add(var("x"), var("z")), "BEql", scalar("1.0"))) + typed("z", kFloat), {}},
      {kBoth, constraint("k", cmp(add(var("x"), var("z")), "BLeq", scalar("1.0"))) + typed("z", kFloat), {}},
      {kBoth, constraint("k", cmp(add("(Bin (Scalar 2.0) (BMul) (FVar \"x\"))", var("y")), "BEql", scalar("1.0"))),
       {}},
      {kBoth, constraint("k", cmp(add(x_plus_y, scalar("1.0")), "BEql", scalar("1.0"))), {}},
      {kBoth, constraint("k", cmp(x_plus_y, "BEql", var("P"))) + typed("P", "(ScalarTy (Float) (Static))"), {}},
      // Two constraints on one comparison: one hint naming both.
      {kBoth,
       constraint("a", cmp(x_plus_y, "BEql", scalar("1.0"))) + constraint("b", cmp(x_plus_y, "BEql", scalar("1.0"))),
       {"(OneHot (set-of " + printed_source("a") + " " + printed_source("b") + ") " + vars_pair("y", "x") + ")"}},
      {kBoth, constraint("k", cmp("(Fold (Sum) (NilConditions) (FVar \"X\"))", "BEql", scalar("1.0"))) +
                  typed("X", "(SetTy " + kBinary + ")"),
       {"(OneHot (set-of (MkConstraintSource \"k\" (Single ))) (VarsSet \"X\"))"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facts + " kinds " + std::to_string(c.kinds.size()));
    EXPECT_EQ(hints_of(c.kinds, kXY + c.facts, 5), c.hints);
  }
}

// x + y == 1 needs four passes: the variables' sums, the sum of x + y, the
// union's all-binary fact, the hint. A whole-collection sum needs three.
TEST_P(HintRules, PassesAHintNeeds) {
  const std::string x_plus_y = constraint("k", cmp(add(var("x"), var("y")), "BEql", scalar("1.0")));
  EXPECT_EQ(hints_of(kBoth, kXY + x_plus_y, 3), Rows{});
  EXPECT_EQ(hints_of(kBoth, kXY + x_plus_y, 4), Rows{kOneHotXY});
  const std::string whole_sum = "(Fold (Sum) (NilConditions) (FVar \"X\"))";
  const std::string collection =
      typed("X", "(SetTy " + kBinary + ")") + constraint("k", cmp(whole_sum, "BEql", scalar("1.0")));
  EXPECT_EQ(hints_of(kBoth, collection, 2), Rows{});
  EXPECT_EQ(hints_of(kBoth, collection, 3).size(), 1u);
}

// Big-M partners: bin: x + y <= 1, bc: c <= 5 * x, bd: d <= 5 * y, with
// 0 <= c, d <= 5 known.
const std::string kBigMBase = kXY + typed("c", kFloat) + typed("d", kFloat) +
                              constraint("bin", cmp(add(var("x"), var("y")), "BLeq", scalar("1.0"))) +
                              bounded(var("c"), "5.0") + bounded(var("d"), "5.0");
const std::string kBinaryXY = binary_xy("bin");
// The big-M hint of bin whose partner of x is the instance `partner`.
std::string big_m_xy(const std::string& partner) {
  return "(Sos1 (set-of " + printed_source("bin") + ") (ConstrsUnion " + instance("bd") + " " + instance(partner) +
         ") " + vars_pair("d", "c") + ")";
}

TEST_P(HintRules, BigMPartners) {
  const std::string bc = big_m("bc", var("c"), "5.0", var("x"));
  const std::string bd = big_m("bd", var("d"), "5.0", var("y"));
  struct Case {
    std::string what;
    std::string facts;
    std::uint64_t iterations;
    std::vector<Rows> accepted;  // the hints, or any one of these lists
  };
  const std::vector<Case> cases = {
      {"both partners", kBigMBase + bc + bd, 5, {{kBinaryXY, big_m_xy("bc")}}},
      {"one pass short of the big-M hint", kBigMBase + bc + bd, 4, {{kBinaryXY}}},
      {"a coefficient that is no known bound", kBigMBase + big_m("bc", var("c"), "10.0", var("x")) + bd, 5,
       {{kBinaryXY}}},
      {"a binary without a partner", kBigMBase + bc, 5, {{kBinaryXY}}},
      {"no known lower bound",
       kXY + typed("c", kFloat) + typed("d", kFloat) +
           constraint("bin", cmp(add(var("x"), var("y")), "BLeq", scalar("1.0"))) + "(have " +
           cmp(var("c"), "BLeq", scalar("5.0")) + ")\n" + bounded(var("d"), "5.0") + bc + bd,
       5,
       {{kBinaryXY}}},
      // One comparison in two constraints gives one pair of keys two
      // values; the first is kept and each names a true partner.
      {"a shared big-M comparison",
       kBigMBase + bd + "(set (constraint_sources " + cmp(var("c"), "BLeq", "(Bin (Scalar 5.0) (BMul) (FVar \"x\"))") +
           ") (set-of " + single("bc") + " " + single("bc2") + "))\n",
       5,
       {{kBinaryXY, big_m_xy("bc")}, {kBinaryXY, big_m_xy("bc2")}}},
      // c <= M * x for two M that are both known bounds of c.
      {"two fitting coefficients",
       kBigMBase + "(have " + cmp(var("c"), "BLeq", scalar("6.0")) + ")\n" + bc +
           big_m("bc6", var("c"), "6.0", var("x")) + bd,
       5,
       {{kBinaryXY, big_m_xy("bc")}, {kBinaryXY, big_m_xy("bc6")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rows hints = hints_of(kBoth, c.facts, c.iterations);
    bool accepted = false;
    for (const Rows& rows : c.accepted) accepted = accepted || hints == rows;
    EXPECT_TRUE(accepted) << ::testing::PrintToString(hints);
  }
}

// Partners from family members: an unsubscripted one names its member;
// subscripted ones follow the sum over bound variables, and only family
// members count for them.
TEST_P(HintRules, BigMPartnersFromFamilies) {
  const std::string member = "(Instantiated (ConsExprs (Scalar 0.0) (NilExprs)))";
  const std::string unsubscripted =
      kBigMBase + big_m("bd", var("d"), "5.0", var("y")) + "(set (constraint_sources " +
      cmp(var("c"), "BLeq", "(Bin (Scalar 5.0) (BMul) (FVar \"x\"))") + ") (set-of (MkConstraintSource \"link\" " +
      member + ")))\n";
  EXPECT_EQ(hints_of(kBoth, unsubscripted, 5),
            (Rows{kBinaryXY, "(Sos1 (set-of " + printed_source("bin") + ") (ConstrsUnion " + instance("bd") + " " +
                                 instance("link", "(ConsExprs (Scalar 0.0) (NilExprs ))") + ") " +
                                 vars_pair("d", "c") + ")"}));

  // bin: sum over j of b[j] <= 1; link: u[j] <= 5 * b[j] for the member at
  // the sum's index, with 0 <= u[j] <= 5 known.
  const std::string conds = "(ConsConditions (SuchThat (Bool true)) (NilConditions))";
  const std::string j = "(ConsExprs (FVar \"j\") (NilExprs))";
  const std::string b_j = "(Subscript (FVar \"b\") " + j + " (MkNoExt))";
  const std::string u_j = "(Subscript (FVar \"u\") " + j + " (MkNoExt))";
  const std::string family = "(set (type_of " + b_j + ") " + kBinary + ")\n" +
                             constraint("bin", cmp("(Fold (Sum) " + conds + " " + b_j + ")", "BLeq", scalar("1.0"))) +
                             bounded(u_j, "5.0");
  auto link = [&](const std::string& domain) {
    return "(set (constraint_sources " + cmp(u_j, "BLeq", "(Bin (Scalar 5.0) (BMul) " + b_j + ")") +
           ") (set-of (MkConstraintSource \"link\" " + domain + ")))\n";
  };
  const std::string binary =
      "(Sos1 (set-of (MkConstraintSource \"bin\" (Single ))) (ConstrsEmpty ) (VarsFamily (ConsConditions (SuchThat "
      "(Bool true)) (NilConditions )) (VarsVar \"b\" (ConsExprs (FVar \"j\") (NilExprs )))))";
  EXPECT_EQ(hints_of(kBoth, family + link("(Instantiated " + j + ")"), 5),
            (Rows{binary,
                  "(Sos1 (set-of (MkConstraintSource \"bin\" (Single ))) (ConstrsFamily (ConsConditions (SuchThat "
                  "(Bool true)) (NilConditions )) (ConstrsInstance (MkConstraintInstance \"link\" (ConsExprs (FVar "
                  "\"j\") (NilExprs ))))) (VarsFamily (ConsConditions (SuchThat (Bool true)) (NilConditions )) "
                  "(VarsVar \"u\" (ConsExprs (FVar \"j\") (NilExprs )))))"}));
  EXPECT_EQ(hints_of(kBoth, family + link("(Single)"), 5), Rows{binary});
}

}  // namespace hint_rules_test
}  // namespace corvane::detection
