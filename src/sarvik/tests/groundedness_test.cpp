// Groundedness of rule bodies: tables ground every column, equalities
// share groundedness, primitives ground their result from their inputs.
#include <gtest/gtest.h>

#include <memory>

#include "sarvik/groundedness.h"
#include "sarvik/type_constraint.h"
#include "support/internal_error.h"

namespace groundedness_test {

using sarvik::AtomTerm;
using sarvik::Span;

struct Named : public sarvik::Sort {
  std::string name() const override { return "i64"; }
  bool is_eq_sort() const override { return false; }
};

struct Plus : public sarvik::Primitive {
  std::string name() const override { return "+"; }
  // Never asked: these tests resolve no calls.
  std::unique_ptr<sarvik::TypeConstraint> get_type_constraints(const sarvik::Span&) const override { return nullptr; }
  std::optional<sarvik::Value> apply(sarvik::ExecutionState&, std::span<const sarvik::Value>) const override {
    return std::nullopt;
  }
};

AtomTerm v(const char* name) { return AtomTerm::var(Span(), {name, std::make_shared<Named>(), false}); }
AtomTerm one() { return AtomTerm::literal(Span(), sarvik::Literal::integer(1)); }

sarvik::ResolvedAtom table(std::vector<AtomTerm> args) {
  auto i64 = std::make_shared<Named>();
  return {Span(), sarvik::ResolvedCall::func(sarvik::FuncType{"f", sarvik::DeclSubtype::Custom, {i64}, i64}),
          std::move(args)};
}
sarvik::ResolvedAtom plus(std::vector<AtomTerm> args) {
  auto i64 = std::make_shared<Named>();
  return {Span(),
          sarvik::ResolvedCall::primitive(sarvik::SpecializedPrimitive{
              {std::make_shared<Plus>(), std::nullopt, sarvik::ExternalFunctionId(0)}, {i64, i64}, i64}),
          std::move(args)};
}
sarvik::ResolvedAtom eq(AtomTerm a, AtomTerm b) { return {Span(), sarvik::EqHead{}, {std::move(a), std::move(b)}}; }

std::string check(std::vector<sarvik::ResolvedAtom> atoms) {
  sarvik::CoreRule rule{Span::code_at("rule", 1, 1), {std::move(atoms)}, {}};
  auto result = sarvik::check_groundedness(rule);
  return result.ok() ? "grounded" : result.error().to_string();
}

TEST(Groundedness, Bodies) {
  EXPECT_EQ(check({table({v("x"), v("y")})}), "grounded");
  EXPECT_EQ(check({eq(v("x"), one())}), "grounded");
  EXPECT_EQ(check({plus({v("x"), one(), v("y")})}), "At 1:1 of rule\nVariable x is ungrounded");
  EXPECT_EQ(check({table({v("x")}), plus({v("x"), one(), v("y")})}), "grounded");
  EXPECT_EQ(check({plus({v("y"), one(), v("z")}), plus({v("x"), one(), v("y")}), table({v("x")})}), "grounded");
  EXPECT_EQ(check({plus({v("x"), one(), v("y")}), table({v("y")})}), "At 1:1 of rule\nVariable x is ungrounded");
  EXPECT_EQ(check({eq(v("x"), v("y")), table({v("y")})}), "grounded");
  EXPECT_EQ(check({eq(v("x"), v("y"))}), "At 1:1 of rule\nVariable x is ungrounded");
  EXPECT_EQ(check({plus({v("r")})}), "grounded");
  EXPECT_EQ(check({}), "grounded");
}

TEST(Groundedness, MalformedAtomsAreInternalFaults) {
  EXPECT_THROW((void)check({{Span(), sarvik::EqHead{}, {v("x")}}}), corvane::InternalError);
  EXPECT_THROW((void)check({plus({})}), corvane::InternalError);
}

}  // namespace groundedness_test
