// Groundedness of rule bodies: tables ground every column, equalities
// share groundedness, primitives ground their result from their inputs.
#include <gtest/gtest.h>

#include "sarvik/front_end/groundedness.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/internal_error.h"

namespace groundedness_test {

using sarvik::AtomTerm;
using sarvik::Span;

// Read only: the tests share it.
front_end_test_host::TestHost& host() {
  // Built on first use, after which every helper and test here gets the same host.
  static front_end_test_host::TestHost shared;
  return shared;
}

AtomTerm v(const char* name) { return AtomTerm::var(Span(), {name, host().sort("i64"), false}); }
AtomTerm one() { return AtomTerm::literal(Span(), sarvik::Literal::integer(1)); }

// The terms are the columns in order, with the output last. They are not checked against the
// signature, so a test may pass fewer.
sarvik::ResolvedAtom table(std::vector<AtomTerm> args) {
  auto i64 = host().sort("i64");
  return {Span(), sarvik::ResolvedCall::func(sarvik::FuncType{"f", sarvik::DeclSubtype::Custom, {i64}, i64}),
          std::move(args)};
}
// Uses the i64 "+", the entry at index 0. The last term is the result and those before it are
// inputs.
sarvik::ResolvedAtom plus(std::vector<AtomTerm> args) {
  auto i64 = host().sort("i64");
  return {Span(), sarvik::ResolvedCall::primitive(sarvik::SpecializedPrimitive{host().primitive("+"), {i64, i64}, i64}),
          std::move(args)};
}
sarvik::ResolvedAtom eq(AtomTerm a, AtomTerm b) { return {Span(), sarvik::EqHead{}, {std::move(a), std::move(b)}}; }

std::string check(std::vector<sarvik::ResolvedAtom> atoms) {
  // The rule has a body and no actions, and its fixed location gives every failure the prefix "At
  // 1:1 of rule".
  sarvik::CoreRule rule{Span::code_at("rule", 1, 1), {std::move(atoms)}, {}};
  auto result = sarvik::check_groundedness(rule);
  return result.ok() ? "grounded" : result.error().to_string();
}

TEST(Groundedness, Bodies) {
  EXPECT_EQ(check({table({v("x"), v("y")})}), "grounded");
  EXPECT_EQ(check({eq(v("x"), one())}), "grounded");
  EXPECT_EQ(check({plus({v("x"), one(), v("y")})}), "At 1:1 of rule\nVariable x is ungrounded");
  EXPECT_EQ(check({table({v("x")}), plus({v("x"), one(), v("y")})}), "grounded");
  // The atoms stand in reverse order of need: the table grounds x, the second sum then grounds y,
  // and the first grounds z. The outcome must not depend on atom order.
  EXPECT_EQ(check({plus({v("y"), one(), v("z")}), plus({v("x"), one(), v("y")}), table({v("x")})}), "grounded");
  // Groundedness does not flow backwards: knowing the result y does not ground the input x.
  EXPECT_EQ(check({plus({v("x"), one(), v("y")}), table({v("y")})}), "At 1:1 of rule\nVariable x is ungrounded");
  EXPECT_EQ(check({eq(v("x"), v("y")), table({v("y")})}), "grounded");
  EXPECT_EQ(check({eq(v("x"), v("y"))}), "At 1:1 of rule\nVariable x is ungrounded");
  // With no inputs, nothing has to be grounded first, so the result is grounded at once.
  EXPECT_EQ(check({plus({v("r")})}), "grounded");
  EXPECT_EQ(check({}), "grounded");
}

TEST(Groundedness, MalformedAtomsAreInternalFaults) {
  // An equality needs two terms and a primitive at least its result term. Breaking either rule
  // throws instead of returning an ordinary error.
  EXPECT_THROW((void)check({{Span(), sarvik::EqHead{}, {v("x")}}}), corvane::InternalError);
  EXPECT_THROW((void)check({plus({})}), corvane::InternalError);
}

}  // namespace groundedness_test
