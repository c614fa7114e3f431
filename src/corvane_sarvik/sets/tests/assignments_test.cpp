// The scan for assignment conditions, in both universes: where a Let can
// hide (the comprehension's own conditions, a fold in the term, a
// comprehension inside a membership's set, a fold inside a predicate), and
// that the engine's run gives back every comprehension without one as it
// went in, which is what lets the simplifier skip that run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/sets/assignments.h"
#include "corvane_sarvik/sets/optimize_sets.h"
#include "corvane_sarvik/sets/tests/comprehension_text.h"

namespace corvane::sarvik_sets {
namespace assignments_test {

using namespace testing;
using sarvik_ast::AnalysisUniverse;
using sarvik_ast::LaTeXUniverse;

struct Row {
  const char* what;
  std::string text;
  bool holds;
};

std::string sum(const std::vector<std::string>& conditions, const std::string& body) {
  return "(Fold (Sum) " + conditions_list(conditions) + " " + body + ")";
}

std::string set_of(const std::string& term, const std::vector<std::string>& conditions) {
  return "(SetComprehension " + term + " " + conditions_list(conditions) + ")";
}

std::vector<Row> rows() {
  const std::string i0 = v("i", 0), j0 = v("j", 0), v0 = v("v", 0), p1 = v("p", 1), q1 = v("q", 1);
  const std::string A = fv("A"), B = fv("B");
  const std::string both = "(Bin " + geq(i0, one()) + " (BAnd) " + geq(one(), i0) + ")";
  return {
      {"no conditions", comp(fv("x"), {}), false},
      {"memberships and a conjunction", comp(i0, {in(i0, A), in(i0, B, "@G"), such_that(both)}), false},
      {"a tuple membership", comp(pair(p1, q1), {in(pair(p1, q1), pair(A, B))}), false},
      {"a fold in the term over memberships", comp(sum({in(j0, B)}, sub("x", j0)), {in(i0, A)}), false},
      {"its own assignment", comp(v0, {in(i0, A), let(v0, sub("x", i0))}), true},
      {"an assignment in a fold of the term", comp(sum({in(j0, B), let(v0, j0)}, v0), {in(i0, A)}), true},
      {"an assignment in a comprehension of a set", comp(i0, {in(i0, set_of(v0, {in(j0, B), let(v0, j0)}))}),
       true},
      {"an assignment in a fold of a predicate",
       comp(i0, {in(i0, A), such_that(geq(sum({in(j0, B), let(v0, j0)}, v0), one()))}), true},
  };
}

template <class X>
void check_rows() {
  for (const Row& row : rows()) {
    const sarvik_ast::Comprehension<X> c = read<X>(row.text);
    EXPECT_EQ(holds_assignment(c), row.holds) << row.what;
    if (row.holds) continue;
    auto result = optimize_sets(c, {});
    ASSERT_TRUE(result.ok()) << row.what << ": " << result.error().message();
    EXPECT_EQ(write(result.value()), write(c)) << row.what;
  }
}

TEST(HoldsAssignment, TableAnalysis) { check_rows<AnalysisUniverse>(); }
TEST(HoldsAssignment, TableLaTeX) { check_rows<LaTeXUniverse>(); }

// A million nested folds with the assignment at the bottom: found without
// recursion.
TEST(HoldsAssignment, DeepNesting) {
  using X = AnalysisUniverse;
  using E = sarvik_ast::CVExpr<X>;
  using C = sarvik_ast::Condition<X>;
  const E v = E::make(sarvik_ast::expr::Var{sarvik_ast::Variable{Symbol::intern("v"), 0, sarvik_ast::Nonce{5}}});
  E body = E::make(sarvik_ast::expr::Fold<X>{ast::OverloadedFoldOp::Sum, {C{sarvik_ast::cond::Let<X>{v, v}}}, v});
  for (int k = 0; k < 1'000'000; ++k) body = E::make(sarvik_ast::expr::Fold<X>{ast::OverloadedFoldOp::Sum, {}, body});
  EXPECT_TRUE(holds_assignment(sarvik_ast::Comprehension<X>{body, {}}));
}

// A term built as e = e + e, 200 levels over a fold: more paths than any
// walk could take, 201 distinct nodes. The scan gives up walking it path by
// path and walks its distinct nodes, finding the fold's assignment, or that
// there is none, at once.
TEST(HoldsAssignment, SharedTermOfManyPaths) {
  using X = AnalysisUniverse;
  using E = sarvik_ast::CVExpr<X>;
  using C = sarvik_ast::Condition<X>;
  const E v = E::make(sarvik_ast::expr::Var{sarvik_ast::Variable{Symbol::intern("v"), 0, sarvik_ast::Nonce{5}}});
  for (const bool with_let : {true, false}) {
    std::vector<C> conditions;
    if (with_let) conditions.push_back(C{sarvik_ast::cond::Let<X>{v, v}});
    E term = E::make(sarvik_ast::expr::Fold<X>{ast::OverloadedFoldOp::Sum, std::move(conditions), v});
    for (int k = 0; k < 200; ++k) term = E::make(sarvik_ast::expr::Bin<X>{term, sarvik_ast::MathBinOp::Add, term});
    EXPECT_EQ(holds_assignment(sarvik_ast::Comprehension<X>{term, {}}), with_let) << with_let;
  }
}

}  // namespace assignments_test
}  // namespace corvane::sarvik_sets
