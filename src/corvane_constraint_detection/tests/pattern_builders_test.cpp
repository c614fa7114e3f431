// The rule pattern builders, the Variables term builders and the shared
// detection terms, by their printed terms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_constraint_detection/patterns/rule_patterns.h"
#include "corvane_constraint_detection/patterns/variables_patterns.h"
#include "corvane_constraint_detection/rules/detection_predicates.h"
#include "corvane_constraint_detection/rules/detection_terms.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {
namespace pattern_builders_test {

using AExpr = sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>;

// An operand that prints as (Scalar 1.0), so it can't be mistaken for a bare variable name and
// each expected text shows which side of the Bin it landed on.
sarvik::Expr one() { return sarvik::prelude::call("Scalar", {sarvik::prelude::float_lit(1.0)}); }
// A Symbol given straight to a builder prints bare, as x; the same kind of Symbol inside an FVar
// prints quoted, as (FVar "i").
Symbol sym(const char* s) { return Symbol::intern(s); }

TEST(PatternBuilders, PrintedTerms) {
  // Serves both as a subscript and as an element. As the only subscript it becomes one ConsExprs
  // cell closed by (NilExprs ), while an empty subscript list prints as (NilExprs ) alone.
  const AExpr i = AExpr::make(sarvik_ast::expr::FVar{sym("i")});
  // Each pair holds a built term and its exact text, so spacing counts: an operator without
  // arguments keeps a space before its closing parenthesis, as in (BAdd ).
  const std::vector<std::pair<sarvik::Expr, std::string>> cases = {
      {expr_add_var_pattern(one(), sym("x")), "(Bin (Scalar 1.0) (BAdd ) x)"},
      // The expression stays on the left.
      {expr_sub_var_pattern(one(), sym("x")), "(Bin (Scalar 1.0) (BSub ) x)"},
      {expr_mul_var_pattern(one(), sym("x")), "(Bin (Scalar 1.0) (BMul ) x)"},
      {expr_div_var_pattern(one(), sym("x")), "(Bin (Scalar 1.0) (BDiv ) x)"},
      // The variable on the left, unlike expr_add_var_pattern.
      {var_add_expr_pattern(sym("x"), one()), "(Bin x (BAdd ) (Scalar 1.0))"},
      {var_mul_expr_pattern(sym("x"), one()), "(Bin x (BMul ) (Scalar 1.0))"},
      {expr_xor_bool_pattern(one(), false), "(Bin (Scalar 1.0) (BXor ) (Bool false))"},
      {neg_pattern(one()), "(Call (PNeg ) (ConsExprs (Scalar 1.0) (NilExprs )))"},
      {vars_set_pattern(sym("a")), "(VarsSet a)"},
      {vars_var_pattern(sym("a"), {}), "(VarsVar a (NilExprs ))"},
      {vars_var_pattern(sym("a"), {i}), "(VarsVar a (ConsExprs (FVar \"i\") (NilExprs )))"},
      {vars_var_subs_pattern(sym("a"), sym("b")), "(VarsVar a b)"},
      {vars_union_pattern(sym("a"), sym("b")), "(VarsUnion a b)"},
      {vars_family_pattern(sym("a"), sym("b")), "(VarsFamily a b)"},
      {vars_family_conditions_pattern({}, vars_var_pattern(sym("x"), {})),
       "(VarsFamily (NilConditions ) (VarsVar x (NilExprs )))"},
      // The wrapped term unchanged.
      {have_term(var_add_expr_pattern(sym("a"), sarvik::prelude::var("b"))), "(have (Bin a (BAdd ) b))"},
      {belong_to_term(one(), i), "(belong_to (Scalar 1.0) (FVar \"i\"))"},
      // The element is a rule variable, never a string literal.
      {belong_to_var_term(sym("i"), AExpr::make(sarvik_ast::expr::FVar{sym("S")})), "(belong_to i (FVar \"S\"))"},
      {dynamic_scalar_type_pattern(), "(ScalarTy ?kind (Dynamic ))"},
  };
  // EXPECT_EQ does not stop at a mismatch, so a single run reports every pattern whose text
  // differs.
  for (const auto& [term, text] : cases) EXPECT_EQ(term.to_string(), text);
  // These two names are compared directly, without to_string, and so stay out of the table of
  // terms.
  EXPECT_EQ(sos1_hint_name(), "Sos1");
  EXPECT_EQ(instantiated_domain_name(), "Instantiated");
}

}  // namespace pattern_builders_test
}  // namespace corvane::detection
