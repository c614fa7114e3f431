// Adding, subtracting and replacing objective terms.
#include <gtest/gtest.h>

#include "corvane_model/tests/problem_fixtures.h"

namespace corvane::model::testing {
namespace objective_test {

// Builds up a problem's objective term by term and compares its printed form. While the objective
// is literally zero, an added term takes its place and a subtracted one is negated; otherwise
// terms are appended. Refused terms must leave the whole problem unchanged.
std::string objective_text(const Problem& p) { return display(p.objective); }

TEST(Objective, AddAndSubtractTerms) {
  Problem p = sample_problem();
  ASSERT_TRUE(p.add_to_objective(u_var("x")).ok());
  EXPECT_EQ(objective_text(p), "x");
  ASSERT_TRUE(p.add_to_objective(u_var("y")).ok());
  ASSERT_TRUE(p.subtract_from_objective(u_var("z")).ok());
  EXPECT_EQ(objective_text(p), "x + y - z");
  EXPECT_EQ(display(type_of(p.objective)), "float!");
  // A zero term subtracted changes nothing; added, it is kept.
  ASSERT_TRUE(p.subtract_from_objective(u_int(0)).ok());
  // Negative zero counts as a zero term too, so nothing is appended.
  ASSERT_TRUE(p.subtract_from_objective(u_float(-0.0)).ok());
  EXPECT_EQ(objective_text(p), "x + y - z");
  ASSERT_TRUE(p.add_to_objective(u_int(0)).ok());
  EXPECT_EQ(objective_text(p), "x + y - z + 0");
}

TEST(Objective, SubtractingFromZeroNegates) {
  Problem p = sample_problem();
  ASSERT_TRUE(p.subtract_from_objective(u_var("x")).ok());
  // The result is a negation node and not the subtraction 0 - x.
  EXPECT_TRUE(p.objective.inner.is<node::OverloadedUnaryNumeric>());
  EXPECT_EQ(objective_text(p), "- x");
  EXPECT_EQ(display(type_of(p.objective)), "float!");
  // After a zero stored through the setter, the next term stands alone.
  ASSERT_TRUE(p.set_objective(u_float(0.0)).ok());
  // The float literal 0.0 counts as zero as well; otherwise the next term would give a sum that
  // starts with it.
  EXPECT_TRUE(is_literally_zero(p.objective.inner));
  ASSERT_TRUE(p.add_to_objective(u_var("y")).ok());
  EXPECT_EQ(objective_text(p), "y");
}

TEST(Objective, RefusedTermsLeaveTheProblemAsItWas) {
  struct Case {
    const char* what;
    LExpr term;
    const char* code;
    const char* message_part;
  };
  // The smallest undefined symbol is named: `w2_undefined` is interned first.
  (void)Symbol::intern("w2_undefined");
  (void)Symbol::intern("w1_undefined");
  const Case cases[] = {
      {"undefined names", u_add(u_var("w2_undefined"), u_var("w1_undefined")), "E-MD0100", "`w2_undefined`"},
      {"a comparison", u_le(u_var("x"), u_int(1)), "E-TE0004", ""},
      {"an array", u_var("v"), "E-TE0004", ""},
      {"a string", u_str("s"), "E-TE0004", ""},
  };
  for (const Case& c : cases) {
    Problem p = sample_problem();
    // With x already stored, a refused call that cleared or replaced the objective would be
    // noticed.
    ASSERT_TRUE(p.add_to_objective(u_var("x")).ok());
    // One snapshot serves the add, the subtract and the setter, because each refusal has to leave
    // the problem as it was.
    const std::string before = debug_of(p);
    for (bool subtract : {false, true}) {
      auto r = subtract ? p.subtract_from_objective(c.term) : p.add_to_objective(c.term);
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error().error.code().text(), c.code) << c.what << ": " << r.error().error.message();
      // An empty `message_part` is found at position 0 of every text, so those cases check only
      // the code.
      EXPECT_NE(r.error().error.message().find(c.message_part), std::string::npos) << r.error().error.message();
      EXPECT_EQ(debug_of(p), before) << c.what;
    }
    auto s = p.set_objective(c.term);
    EXPECT_FALSE(s.ok()) << c.what;
    EXPECT_EQ(debug_of(p), before) << c.what;
  }
}

TEST(Objective, UndefinedParameterListsTheTables) {
  Problem p = sample_problem();
  auto r = p.add_to_objective(u_var("undeclared_w"));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().call_stack.frames.empty());
  const std::string m = r.error().error.message();
  // The lists name what `sample_problem` declares, one line per table. The whole message is
  // printed if a part is missing.
  EXPECT_NE(m.find("  - decision variables: [v, x, y, z]"), std::string::npos) << m;
  EXPECT_NE(m.find("  - placeholders: [J, N]"), std::string::npos) << m;
  EXPECT_NE(m.find("  - category labels: [C]"), std::string::npos) << m;
}

TEST(Objective, SetterReplacesWithoutTheZeroRule) {
  Problem p = sample_problem();
  ASSERT_TRUE(p.add_to_objective(u_var("x")).ok());
  // The setter drops x and stores the zero as it is, whereas `add_to_objective` would have given x
  // + 0.
  ASSERT_TRUE(p.set_objective(u_int(0)).ok());
  EXPECT_EQ(objective_text(p), "0");
  ASSERT_TRUE(p.set_objective(u_add(u_var("y"), u_int(2))).ok());
  EXPECT_EQ(objective_text(p), "y + 2");
}

}  // namespace objective_test
}  // namespace corvane::model::testing
