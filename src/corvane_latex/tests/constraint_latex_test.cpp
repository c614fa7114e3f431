// Constraint rendering over model constraints: single comparisons, families
// with their refined domains, and what the seam's comprehension and set
// simplifications are handed and may change.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_latex/constraint_latex.h"
#include "corvane_latex/decision_var_latex.h"
#include "corvane_latex/render_expr.h"
#include "corvane_model/tests/problem_fixtures.h"
#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "support/internal_error.h"

namespace corvane::model::testing {
namespace constraint_latex_test {

using corvane::latex::LExprB;
using corvane::latex::index_names;
using corvane::latex::render_constraint_repr_latex;
using B = sarvik_ast::LaTeXUniverse;
using Comp = sarvik_ast::Comprehension<B>;

// Answers the comprehension simplification by making every membership
// natural; records the calls of every operation.
class NaturalMemberships final : public sarvik_ast::EgraphSimplifier {
 public:
  using EgraphSimplifier::optimize_sets;
  std::optional<Comp> optimize_sets(const Comp&, sarvik_ast::TypeFacts<B> facts) const override {
    set_calls.push_back(facts.size());
    return std::nullopt;
  }
  std::optional<Comp> simplify_comprehension(const Comp& c, sarvik_ast::TypeFacts<B>) const override {
    ++comprehension_calls;
    Comp out = c;
    for (auto& cond : out.conditions) {
      if (auto* in = std::get_if<sarvik_ast::cond::BelongTo<B>>(&cond.v)) in->ext = ast::SetKind::Natural;
    }
    return out;
  }
  std::optional<LExprB> optimize_membership(bool approximate, const LExprB&,
                                            std::optional<sarvik_ast::TypeFacts<B>> facts) const override {
    membership_calls.push_back({approximate, facts.has_value()});
    return std::nullopt;
  }
  mutable std::vector<std::size_t> set_calls;
  mutable int comprehension_calls = 0;
  mutable std::vector<std::pair<bool, bool>> membership_calls;
};

std::string text(const Constraint& c) { return render_constraint_repr_latex(c, {}); }

TEST(ConstraintLatex, SinglesFamiliesAndTheSeam) {
  Problem p = sample_problem();
  Constraint le = single(p, "c_1", u_le(u_add(u_var("x"), u_var("y")), u_int(1)));
  Constraint eq = single(p, "e", u_cmp(ComparisonOp::Eql, u_var("x"), u_int(1)));
  Constraint elementwise = single(p, "v", u_le(u_var("v"), u_int(1)));
  Constraint fam = family(p, "f", u_var("N"), u_lam(u_le(u_subscript(u_var("v"), {u_v()}), u_int(1))));
  EXPECT_EQ(text(le), "$$\\text{c\\_{}1}\\colon \\quad x+y\\leq 1$$");
  EXPECT_EQ(text(eq), "$$\\text{e}\\colon \\quad x=1$$");
  // The declared axis of v refines indices(v) to its bound, General.
  EXPECT_EQ(text(elementwise), "$$\\text{v}\\colon \\quad {v}_{i}\\leq 1\\quad \\forall i\\;\\text{s.t.}\\;i\\in N$$");
  const std::string natural_range = "i\\in \\left\\{0,\\ldots ,N-1\\right\\}$$";
  // An unnamed lambda variable is "x"; a bare N carries no set style here.
  EXPECT_EQ(text(fam), "$$\\text{f}\\colon \\quad {v}_{x}\\leq 1\\quad \\forall x\\;\\text{s.t.}\\;x\\in N$$");

  NaturalMemberships fake;
  sarvik_ast::install_egraph_simplifier(&fake);
  std::string answered = text(elementwise);
  std::string single_answered = text(le);
  sarvik_ast::install_egraph_simplifier(nullptr);
  // Only the family's conditions change.
  EXPECT_EQ(answered, "$$\\text{v}\\colon \\quad {v}_{i}\\leq 1\\quad \\forall i\\;\\text{s.t.}\\;" + natural_range);
  EXPECT_EQ(single_answered, text(le));
  EXPECT_EQ(fake.comprehension_calls, 1);
  ASSERT_EQ(fake.set_calls.size(), 1u);
  // Exact with facts for each side of both comparisons; approximate without
  // facts for every rendered expression and condition part.
  std::size_t exact = 0, approximate = 0;
  for (auto [approx, facts] : fake.membership_calls) {
    if (approx) {
      EXPECT_FALSE(facts);
      ++approximate;
    } else {
      EXPECT_TRUE(facts);
      ++exact;
    }
  }
  EXPECT_EQ(exact, 4u);
  EXPECT_EQ(approximate, 6u);  // two sides and two condition parts, then two sides
}

TEST(ConstraintLatex, NestedKeyPatternsShowTheirInnerTupleAsDots) {
  Problem p = sample_problem();
  // A dictionary keyed by (1, (2, 3)) binds the pattern (i, (j, k)).
  Constraint nested = single(
      p, "d", u_le(u_dict({{u_tuple({u_int(1), u_tuple({u_int(2), u_int(3)})}), u_var("x")}}), u_int(5)));
  const std::string t = text(nested);
  const std::string dict = "\\left\\{\\left\\langle 1,\\left\\langle 2,3\\right\\rangle \\right\\rangle \\mapsto x\\right\\}";
  EXPECT_EQ(t, "$$\\text{d}\\colon \\quad {" + dict + "}_{i,j,k}\\leq 5\\quad \\forall \\left(i,...\\right)\\;\\text{s.t.}\\;"
               "\\left\\langle i,\\left\\langle j,k\\right\\rangle \\right\\rangle \\in \\mathop{\\mathtt{keys}}\\left(" +
               dict + "\\right)$$");
}

TEST(DecisionVarLatex, IndexNames) {
  const std::vector<std::string> seven = index_names(7);
  EXPECT_EQ(seven, (std::vector<std::string>{"i", "j", "k", "l", "m", "n", "i_1"}));
  EXPECT_EQ(index_names(14)[13], "j_2");
  EXPECT_TRUE(index_names(0).empty());
}

// A function bound is a checked lambda of arrow type; a node that breaks
// either guarantee is an internal error rather than a bad read.
TEST(DecisionVarLatex, AFunctionBoundThatIsNoLambdaIsAnInternalError) {
  const ast::Extension as_float = ast::WithType{flt(), ast::LaTeXMetadata{}};
  LExpr not_a_lambda = var("f", arr(nat(), flt()));
  LExpr not_an_arrow(ast::Expr::make(ast::node::Lam{
      ast::LPattern(ast::Pattern::bvar(0, ast::Located<ast::IrrelevantName>(ast::IrrelevantName{Symbol::intern("r")}),
                                       ast::WithType{nat(), ast::LaTeXMetadata{}})),
      std::nullopt, float_lit(1.0), as_float}));
  const std::pair<const LExpr*, const char*> cases[] = {
      {&not_a_lambda, "LambdaExpression must have a lambda abstraction expression"},
      {&not_an_arrow, "FunctionExpression must have type Arrow"},
  };
  for (auto [function, message] : cases) {
    try {
      corvane::latex::applied_to_index_names(*function, {"i"});
      ADD_FAILURE() << message << ": no error";
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

}  // namespace constraint_latex_test
}  // namespace corvane::model::testing
