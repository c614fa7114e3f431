// Sameness of model values: what takes part (names, shapes, bounds, bodies,
// descriptions of problems and constraints) and what does not (spans,
// declaration order, the descriptions and custom LaTeX of items).
#include <gtest/gtest.h>

#include "corvane_ast/builders.h"
#include "corvane_model/model_sameness.h"
#include "corvane_model/tests/problem_fixtures.h"

namespace corvane::model::testing {
namespace model_sameness_test {

// Takes a base value, builds a second one that differs in a chosen part, and asks the matching
// `same_*` function whether the two still count as equal. The spans made here give values distinct
// source positions, which the comparisons have to overlook. Placeholders, variables, named
// expressions and labels are compared alone first; whole problems are then filled through the
// namespace inserts and `add_constraint`, so the same rules are checked again on tables.
SrcSpan line(std::uint32_t n) { return SrcSpan::real("m.py", SrcLoc{n, 0}, SrcLoc{n, 4}); }

TEST(ModelSameness, PlaceholdersIgnoreTextsButNotShape) {
  const Placeholder a = scalar_placeholder("a", ScalarKind::Float);
  Placeholder decorated = a;
  decorated.description = "weights";
  decorated.custom_latex = "w";
  EXPECT_TRUE(same_placeholder(a, decorated));
  EXPECT_FALSE(same_placeholder(a, scalar_placeholder("a", ScalarKind::Integer)));
  EXPECT_FALSE(same_placeholder(a, scalar_placeholder("b", ScalarKind::Float)));
  Placeholder two_axes = a;
  // The whole `Located` value is replaced, number and span together. The span-only change further
  // down still compares equal, so the difference found here comes from 2 axes against 0.
  std::get<PlaceholderRepr::Array>(two_axes.repr.v).ndim = Located<std::uint64_t>(2, line(3));
  EXPECT_FALSE(same_placeholder(a, two_axes));
  // Only the span differs.
  Placeholder moved = a;
  std::get<PlaceholderRepr::Array>(moved.repr.v).ndim = Located<std::uint64_t>(0, line(9));
  EXPECT_TRUE(same_placeholder(a, moved));
}

TEST(ModelSameness, DecisionVariablesIgnoreTextsButNotBounds) {
  const DecisionVariable x = scalar_var("x");
  DecisionVariable decorated = x;
  decorated.description = "flow";
  decorated.custom_latex = "\\phi";
  EXPECT_TRUE(same_decision_variable(x, decorated));
  DecisionVariable wider = x;
  // Only the upper bound is replaced, so this relies on `scalar_var` giving a bound other than the
  // literal 20.0.
  wider.upper_bound = DecisionVarBound{StaticFloatExpression::trusted(float_lit(20.0))};
  EXPECT_FALSE(same_decision_variable(x, wider));
  EXPECT_FALSE(same_decision_variable(x, scalar_var("x", DecisionVarKind::Integer)));
  EXPECT_FALSE(same_decision_variable(x, vector_var("x")));
}

TEST(ModelSameness, NamedExpressionsAndLabels) {
  const NamedExpr n{Symbol::intern("n"), ast::make_int(1), std::nullopt, std::nullopt, false};
  // Description, LaTeX text and the trailing flag all differ at once, and none of them counts.
  EXPECT_TRUE(same_named_expr(n, NamedExpr{Symbol::intern("n"), ast::make_int(1), "d", "L", true}));
  // Definitions are compared as expressions, not by numeric value: the integer literal 1 and the
  // float literal 1.0 are different bodies.
  EXPECT_FALSE(same_named_expr(n, NamedExpr{Symbol::intern("n"), ast::make_float(1.0), std::nullopt, std::nullopt,
                                            false}));
  const CategoryLabel c{Symbol::intern("C"), std::nullopt, std::nullopt};
  EXPECT_TRUE(same_category_label(c, c));
  // A label's description does take part.
  EXPECT_FALSE(same_category_label(c, CategoryLabel{Symbol::intern("C"), "colours", std::nullopt}));
}

TEST(ModelSameness, ProblemsCompareTablesByNameAndTheirDescription) {
  Problem a = Problem::create("p", ProblemSense::Minimize, std::nullopt);
  Problem b = Problem::create("p", ProblemSense::Minimize, std::nullopt);
  // `a` receives s then t, `b` receives t then s, and the spans differ as well (1 and 2 against 8
  // and 7), so one comparison covers both order and position.
  must(a.namespace_.insert_placeholder(Located<Placeholder>(scalar_placeholder("s", ScalarKind::Float), line(1))));
  must(a.namespace_.insert_placeholder(Located<Placeholder>(scalar_placeholder("t", ScalarKind::Float), line(2))));
  must(b.namespace_.insert_placeholder(Located<Placeholder>(scalar_placeholder("t", ScalarKind::Float), line(7))));
  must(b.namespace_.insert_placeholder(Located<Placeholder>(scalar_placeholder("s", ScalarKind::Float), line(8))));
  EXPECT_TRUE(same_problem(a, b));

  Problem described = b;
  described.description = "a model";
  EXPECT_FALSE(same_problem(a, described));
  Problem maximised = b;
  maximised.sense = ProblemSense::Maximize;
  EXPECT_FALSE(same_problem(a, maximised));
  Problem more = b;
  must(more.namespace_.insert_decision_var(Located<DecisionVariable>(scalar_var("x"))));
  // Asked both ways round: a comparison that only looked up the entries of its first argument
  // would find s and t in `more` and miss the extra x.
  EXPECT_FALSE(same_problem(a, more));
  EXPECT_FALSE(same_problem(more, a));
}

TEST(ModelSameness, ConstraintsCompareNameDescriptionAndBody) {
  Problem p = sample_problem();
  const Constraint c = single(p, "c", u_le(ast::make_fvar("x"), ast::make_int(1)));
  EXPECT_TRUE(same_constraint(c, single(p, "c", u_le(ast::make_fvar("x"), ast::make_int(1)))));
  EXPECT_FALSE(same_constraint(c, single(p, "d", u_le(ast::make_fvar("x"), ast::make_int(1)))));
  EXPECT_FALSE(same_constraint(c, single(p, "c", u_le(ast::make_fvar("x"), ast::make_int(2)))));
  // Name and body agree here, so the added text alone makes the difference.
  EXPECT_FALSE(same_constraint(c, single(p, "c", u_le(ast::make_fvar("x"), ast::make_int(1)), "limit")));

  Problem q = p;
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(c, line(4)), line(4)).ok());
  EXPECT_FALSE(same_problem(p, q));
  ASSERT_TRUE(q.add_constraint(Located<Constraint>(c, line(5)), line(5)).ok());
  EXPECT_TRUE(same_problem(p, q));
}

}  // namespace model_sameness_test
}  // namespace corvane::model::testing
