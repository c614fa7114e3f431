// Debug forms of the problem records, and the phase conversion of the
// expressions they hold.
#include <gtest/gtest.h>

#include "corvane_ast/phase.h"
#include "corvane_model/category_label.h"
#include "corvane_model/named_expr.h"
#include "corvane_model/tests/problem_fixtures.h"

namespace corvane::model::testing {
namespace model_records_test {

// Checks for a piece of the text, so the tests need not spell out the long debug forms of
// expressions between the pieces.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RecordDebugForms, ProblemAndConstraints) {
  Problem p = sample_problem();
  // Taken before a constraint is added, so that the map is shown empty here and filled further
  // down.
  const std::string empty = debug_of(p);
  EXPECT_EQ(empty.rfind("Problem { name: \"p\", sense: Minimize, objective: Located { ", 0), 0u) << empty;
  EXPECT_TRUE(has(empty, "namespace: Namespace { decision_vars: {")) << empty;
  EXPECT_TRUE(has(empty, "constraint_map: {}, description: None }")) << empty;
  Constraint c = single(p, "c", u_le(u_var("x"), u_int(1)), "d");
  const std::string cd = ast::debug(c);
  EXPECT_EQ(cd.rfind("Constraint { name: \"c\", body: Simple(SimpleComparison { sense: Located { inner: LessThanEq, ", 0),
            0u)
      << cd;
  EXPECT_TRUE(has(cd, "shape: Scalar { scalar: ")) << cd;
  EXPECT_TRUE(has(cd, "description: Some(\"d\") }")) << cd;
  // Building a constraint with single does not register it. This step adds a copy to p, and the
  // test stops if it is refused, because the next check needs the entry.
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(c), {}).ok());
  // Each name maps to a list of constraints, not to a single one, hence the bracket after "c".
  EXPECT_TRUE(has(debug_of(p), "constraint_map: {\"c\": [Located { inner: Constraint { name: \"c\"")) << debug_of(p);
  // This body has a domain and a function over it, so it takes the Family form, where the
  // constraint above was Simple.
  Constraint f = family(p, "f", u_var("N"), u_lam(u_le(u_var("x"), u_int(1))));
  const std::string fd = ast::debug(f);
  EXPECT_TRUE(has(fd, "body: Family(ComparisonFamily { domain: SetExpression(Located { ")) << fd;
  EXPECT_TRUE(has(fd, "body: ComparisonFunctionExpression(FunctionExpression(Located { ")) << fd;
  const std::string q = ast::debug(Problem::create("q", ProblemSense::Maximize, "w"));
  EXPECT_EQ(q.rfind("Problem { name: \"q\", sense: Maximize, ", 0), 0u) << q;
  EXPECT_TRUE(has(q, "description: Some(\"w\") }")) << q;
}

TEST(RecordDebugForms, NamedExpressionsAndLabels) {
  NamedExpr e{Symbol::intern("s"), int_lit(3), std::nullopt, "\\sigma", true};
  const std::string ed = ast::debug(e);
  EXPECT_EQ(ed.rfind("NamedExpr { name: \"s\", definition: Located { ", 0), 0u) << ed;
  EXPECT_TRUE(has(ed, "description: None, custom_latex: Some(\"\\\\sigma\"), save_in_zelqa: true }")) << ed;
  CategoryLabelDef d{Symbol::intern("C"), {}};
  // Labels keep the order of insertion and drop repeats: 3, "a", -1, 3 prints as 3, "a", -1.
  for (PrimValue v : {PrimValue::integer(3), PrimValue::string("a"), PrimValue::integer(-1), PrimValue::integer(3)}) {
    d.labels.insert(v);
  }
  EXPECT_EQ(ast::debug(d), "CategoryLabelDef { name: \"C\", labels: {Integer(3), String(\"a\"), Integer(-1)} }");
  EXPECT_EQ(ast::debug(CategoryLabel{Symbol::intern("C"), "colours", std::nullopt}),
            "CategoryLabel { name: \"C\", description: Some(\"colours\"), custom_latex: None }");
}

TEST(PhaseConversion, ConstraintSidesKeepEverything) {
  Problem p = sample_problem();
  // The subscript gets a span of its own, so there is a location inside the body that the
  // conversion has to carry along.
  Constraint c = family(p, "f", u_var("N"), u_lam(u_le(u_subscript(u_var("v"), {u_v()}, span(3)), u_int(1))));
  // A reference into c, not a copy, so c must outlive the comparisons below.
  const LExpr& typed = c.body.family()->body.function().expr();
  ast::CompilerExpr compiled(typed);
  // Nothing is re-inferred: the same tree, spans, types and evidence.
  EXPECT_EQ(compiled.get().inner, typed.inner);
  // Types are compared by their display text.
  EXPECT_EQ(display(type_of(compiled.get())), display(type_of(typed)));
  EXPECT_EQ(compiled.get().src_span, typed.src_span);
  // The conversion runs on a temporary copy of the domain, which leaves the one in c in place for
  // the comparisons that follow.
  ast::CompilerExpr set = typing::SetExpression(c.body.family()->domain).into_compiler_phase();
  EXPECT_EQ(set.get().inner, c.body.family()->domain.expr().inner);
  EXPECT_EQ(set.get().src_span, c.body.family()->domain.expr().src_span);
}

}  // namespace model_records_test
}  // namespace corvane::model::testing
