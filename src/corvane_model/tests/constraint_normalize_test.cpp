// Constraint normalisation: every element-wise comparison as an explicit
// family over its set, indices or keys, with the fresh names of its
// element variables.
#include <gtest/gtest.h>

#include "corvane_ast/printer.h"
#include "corvane_model/constraint_normalize.h"
#include "corvane_model/tests/problem_fixtures.h"
#include "support/internal_error.h"

namespace corvane::model::testing {
namespace constraint_normalize_test {

DecisionVariable shaped_var(const char* name, std::vector<const char*> axes) {
  DecisionVariable v = scalar_var(name);
  std::vector<StaticNaturalExpression> shape;
  for (const char* a : axes) shape.push_back(StaticNaturalExpression::trusted(var(a, nat())));
  v.repr = DecisionVarRepr{DecisionVarRepr::Array{ShapeSpec(std::move(shape))}};
  return v;
}

Problem normalize_problem() {
  Problem p = sample_problem();
  must(p.namespace_.insert_placeholder(Located<Placeholder>(scalar_placeholder("M", ScalarKind::Natural))));
  must(p.namespace_.insert_decision_var(Located<DecisionVariable>(shaped_var("X", {"N", "M"}))));
  must(p.namespace_.insert_decision_var(Located<DecisionVariable>(shaped_var("Y", {"N", "M"}))));
  must(p.namespace_.insert_decision_var(
      Located<DecisionVariable>(shaped_var("S", {"N", "N", "N", "N", "N", "N", "N"}))));
  return p;
}

std::string shown(const NormalizedConstraint& n) {
  if (const auto* s = n.simple()) {
    return "simple " + ast::display(s->left) + " " + std::string(sense_member_name(s->sense.inner)) + " " +
           ast::display(s->right);
  }
  const ComparisonFamily& f = *n.family();
  return "family " + ast::display(f.body.function().expr()) + " over " + ast::display(f.domain.expr());
}

TEST(ConstraintNormalize, ShapesAndNames) {
  Problem p = normalize_problem();
  struct Case {
    LExpr expression;
    const char* expected;
  };
  const Case cases[] = {
      {u_le(u_var("x"), u_int(1)), "simple x LESS_THAN_EQUAL 1"},
      {u_cmp(ComparisonOp::Geq, u_var("X"), u_var("Y")), "family lambda (i, j): X[i, j] >= Y[i, j] over X.indices()"},
      {u_cmp(ComparisonOp::Eql, u_int(3), u_var("v")), "family lambda i: 3 == v[i] over v.indices()"},
      // The printer tells the seventh "i" from the first by a suffix.
      {u_le(u_var("S"), u_int(1)),
       "family lambda (i, j, k, l, m, n, i_1): S[i, j, k, l, m, n, i_1] <= 1 over S.indices()"},
      {u_le(u_dict({{u_tuple({u_int(1), u_int(2)}), u_var("x")}}), u_int(5)),
       "family lambda (i, j): {(1, 2): x}[i, j] <= 5 over {(1, 2): x}.keys()"},
      // Nested keys: the pattern follows the key, the subscript its leaves.
      {u_le(u_dict({{u_tuple({u_tuple({u_int(1), u_int(2)}), u_int(3)}), u_var("x")}}), u_int(5)),
       "family lambda ((i, j), k): {((1, 2), 3): x}[i, j, k] <= 5 over {((1, 2), 3): x}.keys()"},
      {u_le(u_to_set(u_list({u_var("x")})), u_int(2)), "family lambda x: x <= 2 over set(x)"},
  };
  for (const Case& c : cases) {
    Constraint k = single(p, "c", c.expression);
    NormalizedConstraint n = Constraint::normalize(k.body);
    EXPECT_EQ(shown(n), c.expected);
    if (const auto* f = n.family()) {
      // Synthesised nodes are typed and checked: the family reads back.
      EXPECT_NO_THROW(Constraint::comparison(f->body));
    }
  }

  // The seventh axis is named "i" again.
  NormalizedConstraint seven = Constraint::normalize(single(p, "c", u_le(u_var("S"), u_int(1))).body);
  const auto& items = std::get<ast::pat::Tuple>(Constraint::comparison(seven.family()->body).pattern.inner.v).patterns;
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(std::get<ast::pat::BVar>(items[6].inner.v).name_hint->inner.name.str(), "i");

  // A family comes back as it is; a scalar comparison keeps its sides.
  Constraint fam = family(p, "f", u_var("N"), u_lam(u_le(u_subscript(u_var("v"), {u_v()}), u_int(1))));
  EXPECT_EQ(*Constraint::normalize(fam.body).family(), *fam.body.family());
  Constraint simple = single(p, "s", u_le(u_var("x"), u_int(1)));
  const NormalizedConstraint normal = Constraint::normalize(simple.body);
  const NormalizedSimple& s = *normal.simple();
  EXPECT_EQ(s.left, simple.body.simple()->left);
  EXPECT_EQ(s.right, simple.body.simple()->right);
  EXPECT_EQ(s.sense.inner, ConstraintSense::LessThanEq);
}

// The constructors establish every type normalisation relies on; a
// comparison whose recorded shape disagrees with its sides stops with an
// internal error naming the case and the step, never a crash.
TEST(ConstraintNormalize, AFailedCheckIsAnInternalError) {
  Problem p = normalize_problem();
  using Kind = typing::StaticBinaryNumericDict::Kind;
  struct Case {
    LExpr expression;
    Kind forced;
    const char* names;
  };
  const Case cases[] = {
      {u_le(u_var("S"), u_int(1)), Kind::Scalar, "constraint normalisation, Scalar, the left float check: "},
      {u_le(u_var("x"), u_int(1)), Kind::SetVsScalar, "constraint normalisation, SetVsScalar, the set check: "},
      {u_le(u_var("x"), u_int(1)), Kind::TensorLikeVsScalar,
       "constraint normalisation, TensorLikeVsScalar, the final check: an array comparison without its array's shape"},
      {u_le(u_var("x"), u_int(1)), Kind::TotalDictVsScalar,
       "constraint normalisation, dictionary against scalar, the final check: a dictionary comparison without its "
       "key type"},
  };
  for (const Case& c : cases) {
    Constraint k = single(p, "c", c.expression);
    std::get<SimpleComparison>(k.body.v).shape.kind = c.forced;
    try {
      Constraint::normalize(k.body);
      ADD_FAILURE() << c.names << " did not fail";
    } catch (const InternalError& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
  }
}

}  // namespace constraint_normalize_test
}  // namespace corvane::model::testing
