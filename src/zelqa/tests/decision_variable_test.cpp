// Decision variables: bounds fitted to the kind with the tolerance, and
// fixed values checked against the fitted bound.
#include "zelqa/decision_variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelqa {
namespace decision_variable_test {

constexpr double inf = std::numeric_limits<double>::infinity();
// Shared by both tests. The values ending in 0000005 lie 5e-7 away from a whole number, within
// this tolerance, while 0.1 is far outside it.
const ATol t(1e-6);

// Integral kinds have their bounds drawn inwards to whole numbers, and continuous kinds keep
// theirs unchanged.
TEST(DecisionVariable, BoundIsFittedToTheKind) {
  struct Case {
    Kind kind;
    double l, u;
    double fl, fu;  // the fitted bound
  };
  // For Integer, [0.5, 3.7] becomes [1, 3], but 2.0000005 fits to 2 and not 3 because it is within
  // the tolerance. Binary is also cut to [0, 1]. [0.5, 0.7] holds no whole number within the
  // tolerance: SemiInteger falls back to [0, 0], while Binary gives [1, 1] and Integer is refused
  // in the Errors test.
  const Case cases[] = {
      {Kind::Integer, 0.5, 3.7, 1, 3},        {Kind::Integer, 2.0000005, 5, 2, 5},
      {Kind::Integer, -1e-7, 5, 0, 5},        {Kind::Integer, -inf, inf, -inf, inf},
      {Kind::Binary, -inf, inf, 0, 1},        {Kind::Binary, 0, 0.5, 0, 0},
      {Kind::Binary, 0.5, 0.7, 1, 1},         {Kind::Binary, 1.0000005, 2, 1, 1},
      {Kind::SemiInteger, 0.5, 0.7, 0, 0},    {Kind::SemiInteger, 1.5, 4.2, 2, 4},
      {Kind::Continuous, 0.5, 0.7, 0.5, 0.7}, {Kind::SemiContinuous, 0.5, 0.7, 0.5, 0.7},
  };
  for (const auto& c : cases) {
    auto v = DecisionVariable::create(VariableID(3), c.kind, Bound{c.l, c.u}, std::nullopt, t);
    ASSERT_TRUE(v.ok()) << name(c.kind) << " " << c.l << " " << c.u;
    EXPECT_EQ(v.value().bound, (Bound{c.fl, c.fu})) << name(c.kind) << " " << c.l << " " << c.u;
    if (v.value().bound.lower == 0) {
      // Rounding -1e-7 up gives -0.0, which compares equal to 0, so only the sign bit can tell the
      // two zeros apart.
      EXPECT_FALSE(std::signbit(v.value().bound.lower)) << "a fitted zero is +0.0";
    }
  }
}

TEST(DecisionVariable, Errors) {
  struct Case {
    Kind kind;
    double l, u;
    std::optional<double> fixed;
    // A null message marks a row that must succeed. A null debug text on a failing row only means
    // that text is not compared.
    const char* message;  // nullptr: accepted
    const char* debug;
  };
  // The fixed value 10.0000005 passes against an upper bound of 10, but 10.1 does not. NaN is
  // refused even when the bound is infinite on both sides, so the check cannot rest on finding the
  // value outside the bound.
  const Case cases[] = {
      {Kind::Integer, 0.5, 0.7, std::nullopt, "Bound for ID=3 is inconsistent to kind: kind=Integer, bound=[0.5, 0.7]",
       "BoundInconsistentToKind { id: VariableID(3), kind: Integer, bound: Bound[0.5, 0.7] }"},
      {Kind::Binary, 2, 3, std::nullopt, "Bound for ID=3 is inconsistent to kind: kind=Binary, bound=[2, 3]", nullptr},
      {Kind::Integer, 0, 10, 2.5,
       "Substituted value for ID=3 is inconsistent: kind=Integer, bound=[0, 10], substituted_value=2.5, "
       "atol=ATol(1e-6)",
       "SubstitutedValueInconsistent { id: VariableID(3), kind: Integer, bound: Bound[0, 10], substituted_value: 2.5, "
       "atol: ATol(1e-6) }"},
      {Kind::Integer, 0, 10, 10.0000005, nullptr, nullptr},
      {Kind::Integer, 0, 10, 10.1,
       "Substituted value for ID=3 is inconsistent: kind=Integer, bound=[0, 10], substituted_value=10.1, "
       "atol=ATol(1e-6)",
       nullptr},
      // The fitted bound [1, 1] is reported, not the bound given.
      {Kind::Binary, 0.5, 0.7, 1, nullptr, nullptr},
      {Kind::Binary, 0.5, 0.7, 0,
       "Substituted value for ID=3 is inconsistent: kind=Binary, bound=[1, 1], substituted_value=0, atol=ATol(1e-6)",
       nullptr},
      {Kind::Continuous, -inf, inf, std::nan(""),
       "Substituted value for ID=3 is inconsistent: kind=Continuous, bound=(-inf, inf), substituted_value=NaN, "
       "atol=ATol(1e-6)",
       nullptr},
      {Kind::Continuous, -inf, inf, 1e300, nullptr, nullptr},
      {Kind::SemiContinuous, 2, 5, 0,
       "Substituted value for ID=3 is inconsistent: kind=SemiContinuous, bound=[2, 5], substituted_value=0, "
       "atol=ATol(1e-6)",
       nullptr},
  };
  for (const auto& c : cases) {
    auto v = DecisionVariable::create(VariableID(3), c.kind, Bound{c.l, c.u}, c.fixed, t);
    if (c.message == nullptr) {
      ASSERT_TRUE(v.ok()) << v.error().message();
      // The 10.0000005 row shows this: the tolerance decides acceptance but does not alter the
      // stored value. Comparing with == works because no accepted row holds NaN, which is unequal
      // to itself.
      EXPECT_EQ(v.value().substituted_value, c.fixed) << "kept as given, not rounded";
      // An accepted row has no error to read, so the checks below must be skipped.
      continue;
    }
    ASSERT_FALSE(v.ok()) << c.message;
    EXPECT_EQ(v.error().message(), c.message);
    if (c.debug != nullptr) {
      EXPECT_EQ(v.error().debug(), c.debug);
    }
  }
}

// These errors are filled in by hand, so the texts are tested without the operations that would
// raise them.
TEST(DecisionVariableError, TextsOfTheOtherVariants) {
  DecisionVariableError overwrite{DecisionVariableError::Variant::SubstitutedValueOverwrite, VariableID(4)};
  overwrite.previous_value = 1;
  overwrite.value = 2.5;
  overwrite.atol = ATol(1e-6);
  EXPECT_EQ(overwrite.message(),
            "Substituted value for ID=4 cannot be overwritten: previous=1, new=2.5, atol=ATol(1e-6)");
  // The two texts format numbers differently: the previous value 1 prints as 1 in the message but
  // as 1.0 here.
  EXPECT_EQ(overwrite.debug(),
            "SubstitutedValueOverwrite { id: VariableID(4), previous_value: 1.0, new_value: 2.5, atol: ATol(1e-6) }");
  DecisionVariableError empty{DecisionVariableError::Variant::EmptyBoundIntersection, VariableID(4)};
  empty.bound = Bound{0, 1};
  // The infinite end must print with a round bracket, [2, inf), while finite ends keep square
  // ones.
  empty.new_bound = Bound{2, inf};
  EXPECT_EQ(empty.message(), "Empty bound intersection for ID=4: existing bound=[0, 1], new bound=[2, inf)");
}

}  // namespace decision_variable_test
}  // namespace zelqa
