// Equality of lambda values: both sides applied to the quoted variable of
// the comparison's level, their results compared one level deeper.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "corvane_zelqa_compiler/values/value_equality.h"

namespace corvane::compiler {
namespace twin_lambda_equality_test {

using namespace testing_values;

EvalValue constant_lambda(EvalValue c) {
  return EvalValue::lam(make_closure([c](EvalValue) { return c; }));
}

// A lambda that records each argument it is applied to.
EvalValue recording_identity(std::shared_ptr<std::vector<EvalValue>> seen) {
  return EvalValue::lam(make_closure([seen](EvalValue x) {
    seen->push_back(x);
    return x;
  }));
}

TEST(TwinLambdaEquality, ResultsAtAFreshArgumentDecide) {
  struct Case {
    const char* name;
    EvalValue a, b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"a lambda and itself", identity_lambda(), identity_lambda(), true},
      {"same constant for every argument", constant_lambda(I(7)), constant_lambda(I(7)), true},
      {"different constants", constant_lambda(I(7)), constant_lambda(I(8)), false},
      {"argument against constant", identity_lambda(), constant_lambda(I(0)), false},
      // 1 and 1.0 are one number under value equality.
      {"equal constants of either number kind", constant_lambda(I(1)), constant_lambda(F(1.0)), true},
      {"a lambda against a non-lambda", identity_lambda(), I(0), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_eq(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(value_eq(c.b, c.a), c.equal) << c.name << " (swapped)";
    if (c.equal) {
      EXPECT_EQ(value_hash(c.a), value_hash(c.b)) << c.name;
    }
  }
  // The same lambda value compared with itself.
  const EvalValue f = plus_lambda(3);
  EXPECT_TRUE(value_eq(f, f));
}

TEST(TwinLambdaEquality, BothSidesAreAppliedToTheQuotedVariableOfTheLevel) {
  auto seen = std::make_shared<std::vector<EvalValue>>();
  // Different results: both are still applied before comparing.
  EXPECT_FALSE(value_eq(recording_identity(seen), constant_lambda(I(0))));
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_TRUE(value_eq((*seen)[0], Q(0)));

  seen->clear();
  EXPECT_TRUE(value_eq(recording_identity(seen), recording_identity(seen), 3));
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_TRUE(value_eq((*seen)[0], Q(3)));
  EXPECT_TRUE(value_eq((*seen)[1], Q(3)));
  EXPECT_FALSE(value_eq((*seen)[0], Q(2)));
}

TEST(TwinLambdaEquality, NestedLevelsSeeDistinctArguments) {
  // λx. λy. (x, y) against λx. λy. (y, x): the levels' arguments differ, so
  // the pairs differ; against a copy of itself it is equal.
  auto pair = [](bool swapped) {
    return EvalValue::lam(make_closure([swapped](EvalValue x) {
      return EvalValue::lam(make_closure([swapped, x](EvalValue y) { return swapped ? T({y, x}) : T({x, y}); }));
    }));
  };
  EXPECT_TRUE(value_eq(pair(false), pair(false)));
  EXPECT_TRUE(value_eq(pair(true), pair(true)));
  EXPECT_FALSE(value_eq(pair(false), pair(true)));
}

}  // namespace twin_lambda_equality_test
}  // namespace corvane::compiler
