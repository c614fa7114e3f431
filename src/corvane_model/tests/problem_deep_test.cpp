// Million-deep objectives and constraint sides: registering, comparing,
// printing and destroying them must not overflow the C stack.
#include <gtest/gtest.h>

#include "corvane_model/tests/problem_fixtures.h"
#include "support/tests/deep_depth.h"

namespace corvane::model::testing {
namespace problem_deep_test {

// Grows objectives and constraint sides to deep_test_depth() levels and passes them through
// registration, type reading, text output and comparison, so a step that recursed per level would
// show up here. Destruction is covered without a call of its own, when the problem and its chains
// leave scope at the end of each test. The objective test and the last test build up user-phase
// terms. The middle one skips inference, using typed_chain and a comparison whose typing
// dictionary is filled in by hand.
Constraint deep_constraint(LExpr left, std::int64_t bound) {
  SimpleComparison s{Located<ConstraintSense>(ConstraintSense::LessThanEq), std::move(left), int_lit(bound),
                     typing::StaticBinaryNumericDict{typing::StaticBinaryNumericDict::Kind::Scalar, ScalarKind::Float,
                                                     std::nullopt, std::nullopt, std::nullopt}};
  return Constraint{"deep", ConstraintBody{std::move(s)}, std::nullopt};
}

// A debug form of a deep value either prints or stops with the internal error.
void debug_prints_or_stops(const Problem& p) {
  // Only InternalError is tolerated; an exception of another type escapes and fails the test.
  try {
    EXPECT_FALSE(debug_of(p).empty());
  } catch (const InternalError&) {
  }
}

TEST(DeepProblem, MillionObjectiveTerms) {
  const int n = corvane::testing::deep_test_depth();
  Problem p = sample_problem();
  const LExpr term = u_var("x");
  for (int i = 0; i < n; ++i) ASSERT_TRUE(p.add_to_objective(term).ok());
  EXPECT_EQ(display(type_of(p.objective)), "float!");
  const std::string text = problem_text(p);
  // Each term adds "x" and a " + ", except that the last has no separator: three terms give "x + x
  // + x", 9 characters, which is 3 * 4 - 3.
  EXPECT_EQ(text.size(), std::string("Problem(name=\"p\", sense=MINIMIZE, objective=, constraints=[])").size() +
                             std::size_t(n) * 4 - 3);
  debug_prints_or_stops(p);
}

TEST(DeepProblem, MillionDeepConstraintSide) {
  const int n = corvane::testing::deep_test_depth();
  Problem p = sample_problem();
  LExpr side = typed_chain(n);
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(deep_constraint(side, 1)), {}).ok());
  // A separately built equal chain: compared node by node, not by identity.
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(deep_constraint(typed_chain(n), 1)), {}).ok());
  EXPECT_EQ(p.constraint_map.at("deep").size(), 2u);
  const std::string text = constraint_text(p.constraint_map.at("deep")[0].inner);
  // The literal already counts the first x, and each of the n additions appends " + x", 4
  // characters; two additions give "x + x + x", 8 more than "x".
  EXPECT_EQ(text.size(), std::string("Constraint(name=\"deep\", sense=LESS_THAN_EQUAL, left=x, right=1)").size() +
                             std::size_t(n) * 4);
  // Same name and same left side, but bound 2 instead of 1: unlike the equal constraint above,
  // this one is refused, and the list must keep its two entries.
  auto r = p.add_constraint(Located<Constraint>(deep_constraint(side, 2)), {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.code().text(), "E-MD0005");
  EXPECT_GT(r.error().error.message().size(), 2 * text.size());
  EXPECT_EQ(p.constraint_map.at("deep").size(), 2u);
  debug_prints_or_stops(p);
}

TEST(DeepProblem, MillionDeepSideThroughInference) {
  const int n = corvane::testing::deep_test_depth();
  Problem p = sample_problem();
  LExpr side = u_var("x");
  for (int i = 0; i < n; ++i) side = u_add(std::move(side), u_var("y"));
  auto c = p.single_constraint("c", u_le(side, u_int(1)), std::nullopt);
  ASSERT_TRUE(c.ok()) << c.error().error.message();
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(std::move(c).value()), {}).ok());
  // The second constraint is inferred afresh from the same side, so registering it under "c" again
  // requires the two inferred results to compare equal.
  auto again = p.single_constraint("c", u_le(side, u_int(1)), std::nullopt);
  ASSERT_TRUE(again.ok());
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(std::move(again).value()), {}).ok());
  EXPECT_EQ(p.constraint_map.at("c").size(), 2u);
}

}  // namespace problem_deep_test
}  // namespace corvane::model::testing
