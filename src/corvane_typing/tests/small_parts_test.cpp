// Small typing operations: the natural number of a literal, the expected
// natural and float checks, the scalar kind of a comparison operand, lifting a type
// error into a typing error, and the constraint-sense message.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/expected_scalar.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/literal_natural.h"
#include "corvane_typing/typing_context.h"
#include "corvane_ast/builders.h"
#include "fixtures.h"

namespace corvane::typing {
namespace small_parts_test {

using namespace testing;

// Feeds literals, typed variables and bare types to single conversion or check functions and
// compares values, node identity and exact messages. Two error layers appear: plain conversion
// errors with a kind and a message, and typing errors that add a call stack. The scalar checkers
// of TypingContext are instead measured against the general check on the same input. This helper
// builds a literal that already holds its type, for values such as booleans and strings.
LExpr literal(Literal l, Type t) { return LExpr(Expr::make(node::Literal{Located<Literal>(std::move(l)), WithType{std::move(t), {}}})); }

TEST(LiteralToNatural, Table) {
  // 2^63 fits an unsigned 64-bit integer but not a signed one, so a conversion that passed through
  // a signed type would lose this row.
  constexpr double kTwo63 = 9223372036854775808.0;
  // Doubles from 2^63 up to 2^64 are 2048 apart, so the neighbour below 2^64 is
  // 18446744073709551616 - 2048 = 18446744073709549568, the largest float that can be accepted.
  // 2^64 itself is one more than the largest unsigned 64-bit value.
  constexpr double kTwo64 = 18446744073709551616.0;
  struct Case {
    const char* name;
    LExpr e;
    // An empty value marks a refused row. The wording of the refusal depends on the input:
    // negative integers, floats without an exact natural value, booleans, strings and non-literals
    // each have their own message. `1 + 1` counts as a non-literal, since this conversion does no
    // constant folding.
    std::optional<std::uint64_t> value;
    const char* message;  // when refused
  } cases[] = {
      {"0", int_lit(0), 0, nullptr},
      {"5", int_lit(5), 5, nullptr},
      {"-1", int_lit(-1), std::nullopt, "Could not convert value from integer to literal unsigned integer"},
      {"3.0", float_lit(3.0), 3, nullptr},
      {"-0.0", float_lit(-0.0), 0, nullptr},
      {"2^63", float_lit(kTwo63), std::uint64_t{1} << 63, nullptr},
      // The largest double below 2^64.
      {"2^64 - 2048", float_lit(std::nextafter(kTwo64, 0.0)), 18446744073709549568ULL, nullptr},
      {"2.5", float_lit(2.5), std::nullopt, "Could not convert value from floating number to literal integer"},
      {"-0.5", float_lit(-0.5), std::nullopt, "Could not convert value from floating number to literal integer"},
      {"NaN", float_lit(std::nan("")), std::nullopt,
       "Could not convert value from floating number to literal integer"},
      // Saturating would turn 2^64 into 2^64 - 1, a different number.
      {"2^64", float_lit(kTwo64), std::nullopt, "Could not convert value from floating number to literal integer"},
      {"1e20", float_lit(1e20), std::nullopt, "Could not convert value from floating number to literal integer"},
      {"inf", float_lit(std::numeric_limits<double>::infinity()), std::nullopt,
       "Could not convert value from floating number to literal integer"},
      {"-inf", float_lit(-std::numeric_limits<double>::infinity()), std::nullopt,
       "Could not convert value from floating number to literal integer"},
      // Below 2^-52 the integral part differs by less than the tolerance,
      // but 0 does not convert back to the value.
      {"1e-300", float_lit(1e-300), std::nullopt, "Could not convert value from floating number to literal integer"},
      {"True", literal(Literal::boolean(true), bool_()), std::nullopt,
       "Could not convert value from boolean to a non-negative integer literal"},
      {"\"a\"", literal(Literal::string("a"), lit({"a"})), std::nullopt,
       "Could not convert value from string to a non-negative integer literal"},
      {"N", var("N", nat()), std::nullopt, "Could not convert value from a non-literal expression to a constant number"},
      {"1 + 1", bin_op(BinaryNumericOp::Add, int_lit(1), int_lit(1)), std::nullopt,
       "Could not convert value from a non-literal expression to a constant number"},
  };
  for (const auto& c : cases) {
    auto r = literal_to_natural(c.e.inner);
    // Accepted rows have a null message, so the message may be read in the other branch alone.
    if (c.value) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message();
      EXPECT_EQ(r.value(), *c.value) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error().kind(), ConversionErrorKind::CouldNotConvertValue) << c.name;
      EXPECT_EQ(r.error().message(), c.message) << c.name;
    }
  }
}

TEST(LiteralToNatural, DimensionLengthReadsTheBound) {
  // The float bound goes through the same conversion; 2^64 is refused.
  EXPECT_EQ(dimension_length(DimensionSpec::specified(L(rng(float_lit(4.0))))).value(), 4u);
  // The reason inside the float conversion is not passed on: the message speaks of the range's
  // upper bound instead of a floating number.
  EXPECT_EQ(dimension_length(DimensionSpec::specified(L(rng(float_lit(18446744073709551616.0))))).error().message(),
            "Could not convert value from a range whose upper bound is not a constant non-negative integer to an "
            "array dimension (a non-negative integer)");
}

TEST(ExpectNaturalType, AcceptsAtMostNaturalWithoutSpan) {
  // A range is accepted whether its bound is a constant or a variable, since its elements are
  // naturals either way.
  for (Type t : {bin(), nat(), rng(int_lit(5)), rng(var("N", nat()))}) {
    LExpr e = var("x", t, span(3));
    auto r = expect_natural_type(e);
    ASSERT_TRUE(r.ok()) << display(t);
    // The check hands back the very node it was given, so nothing is converted or wrapped on
    // success.
    EXPECT_TRUE(r.value().inner.same_node(e.inner)) << display(t);
  }
  // The stage matters as much as the kind: binary! is refused although binary is accepted, because
  // a dynamic value does not fit a static natural.
  struct Case {
    Type t;
    const char* actual;
  } refused[] = {
      {int_(), "int"}, {flt(), "float"}, {dyn(ScalarKind::Binary), "binary!"}, {dyn(ScalarKind::Natural), "natural!"},
      {str(), "str"},
  };
  for (const auto& c : refused) {
    auto r = expect_natural_type(var("x", c.t, span(3)));
    ASSERT_FALSE(r.ok()) << c.actual;
    const auto& e = r.error();
    // The error comes without any frame, so the context of the check is not part of what this
    // function reports.
    EXPECT_TRUE(e.call_stack.frames.empty());
    const auto* m = std::get_if<te::TypeMismatch>(&e.error.v);
    ASSERT_NE(m, nullptr) << c.actual;
    EXPECT_EQ(m->expected, "natural");
    EXPECT_EQ(m->actual, c.actual);
    EXPECT_TRUE(m->loc.is_none()) << "the expression's span is not used";
    EXPECT_EQ(e.error.message(), std::string("Could not match actual type `") + c.actual + "` with expected `natural`");
  }
}

TEST(ExpectFloatType, AcceptsEveryScalarUpToDynamicFloat) {
  // float! sits above all the scalars listed here, both static and dynamic, and above ranges as
  // well.
  for (Type t : {dyn(ScalarKind::Float), flt(), nat(), dyn(ScalarKind::Natural), bin(), int_(), rng(int_lit(5))}) {
    LExpr e = var("x", t, span(3));
    auto r = expect_float_type(e);
    ASSERT_TRUE(r.ok()) << display(t);
    EXPECT_TRUE(r.value().inner.same_node(e.inner)) << display(t);
  }
  // Containers are refused even when their elements would fit: a set of float! is not itself a
  // float!.
  for (Type t : {set(nat()), set(dyn(ScalarKind::Float)), str(), tup({nat(), nat()})}) {
    auto r = expect_float_type(var("x", t, span(3)));
    ASSERT_FALSE(r.ok()) << display(t);
    const auto& e = r.error();
    EXPECT_TRUE(e.call_stack.frames.empty());
    const auto* m = std::get_if<te::TypeMismatch>(&e.error.v);
    ASSERT_NE(m, nullptr) << display(t);
    EXPECT_EQ(m->expected, "float!");
    EXPECT_EQ(m->actual, display(t));
    EXPECT_TRUE(m->loc.is_none()) << "the expression's span is not used";
    EXPECT_EQ(e.error.message(), "Could not match actual type `" + display(t) + "` with expected `float!`");
  }
}

TEST(ComparisonScalarKind, ScalarsRangesAndTheReport) {
  // The stage is dropped: a dynamic integer reports plain Integer.
  EXPECT_EQ(comparison_scalar_kind(dyn(ScalarKind::Integer)).value(), ScalarKind::Integer);
  EXPECT_EQ(comparison_scalar_kind(flt()).value(), ScalarKind::Float);
  // A range has no scalar kind of its own and counts as Natural, the kind of its elements.
  EXPECT_EQ(comparison_scalar_kind(rng(var("N", nat()))).value(), ScalarKind::Natural);
  for (Type t : {str(), bool_(), tup({nat(), nat()})}) {
    auto r = comparison_scalar_kind(t);
    ASSERT_FALSE(r.ok()) << display(t);
    const auto* c = std::get_if<conv::InvalidLogicalOperationInvolvingDecisionVariable>(&r.error().v);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->operator_, "comparison");
    // The function sees a single operand, so the error names that operand's type on both sides.
    EXPECT_EQ(c->lhs, display(t));
    EXPECT_EQ(c->rhs, display(t));
    EXPECT_EQ(r.error().kind(), ConversionErrorKind::InvalidLogicalOperationInvolvingDecisionVariable);
    EXPECT_EQ(r.error().message(), "Invalid comparison involving an operand of type `" + display(t) +
                                       "`.\n\nComparison operands in this position must be scalar values.");
  }
}

TEST(ScalarChecks, AreCheckAgainstTheirType) {
  TypingContext cx;
  using Checker = Result<LExpr, TypingError> (TypingContext::*)(const LExpr&);
  struct Case {
    const char* name;
    // A pointer to a member function lets one loop run all three checkers. The table pairs each
    // with the type that must make the general check behave the same.
    Checker checker;
    Type expected;
    // These inputs are untyped. The string row is therefore built with LaTeXMetadata and not with
    // the literal helper above, which would attach a type before the check runs.
    LExpr e;
    bool ok;
  } cases[] = {
      {"2 as natural", &TypingContext::check_natural, nat(), make_int(2), true},
      {"2.5 as natural", &TypingContext::check_natural, nat(), make_float(2.5), false},
      {"2 as static float", &TypingContext::check_static_float, flt(), make_int(2), true},
      {"\"a\" as static float", &TypingContext::check_static_float, flt(),
       LExpr(Expr::make(node::Literal{Located<Literal>(Literal::string("a")), LaTeXMetadata{}})), false},
      {"1.5 as float!", &TypingContext::check_float, dyn(ScalarKind::Float), make_float(1.5), true},
  };
  for (const auto& c : cases) {
    // The outer parentheses are required, because a call binds tighter than the member-pointer
    // operator.
    auto got = (cx.*c.checker)(c.e);
    auto want = cx.check(c.e, L(c.expected));
    // Comparing the two results with each other is not enough, as both could be wrong in the same
    // way; the outcome is first pinned to the table.
    ASSERT_EQ(got.ok(), c.ok) << c.name;
    ASSERT_EQ(got.ok(), want.ok()) << c.name;
    if (got.ok()) {
      // The result carries the expected type, not the one the literal would have alone: 2 checked
      // as a static float prints as float.
      EXPECT_EQ(display(type_of(got.value())), display(c.expected)) << c.name;
      EXPECT_TRUE(structural_eq(got.value().inner, want.value().inner)) << c.name;
      continue;
    }
    EXPECT_EQ(got.error().error.message(), want.error().error.message()) << c.name;
    // Equal sizes must be asserted before the loop, which indexes both call stacks with the same
    // counter.
    ASSERT_EQ(got.error().call_stack.frames.size(), want.error().call_stack.frames.size()) << c.name;
    for (std::size_t i = 0; i < got.error().call_stack.frames.size(); ++i) {
      EXPECT_EQ(frame_name(got.error().call_stack.frames[i]), frame_name(want.error().call_stack.frames[i]));
    }
  }
}

TEST(TypingErrorLifting, StartsWithAnEmptyCallStack) {
  TypingError e = typing_error(te::Impossible{"x"});
  EXPECT_TRUE(e.call_stack.frames.empty());
  EXPECT_EQ(e.error.kind(), TypeErrorKind::Impossible);
}

TEST(InvalidConstraintSense, NamesTheOperatorInBackquotes) {
  // The rows are the comparison operators outside the three that the message lists as allowed.
  struct Case {
    ComparisonOp op;
    const char* message;
  } cases[] = {
      {ComparisonOp::Lt, "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `<`"},
      {ComparisonOp::Neq, "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `!=`"},
      {ComparisonOp::Gt, "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `>`"},
  };
  for (const auto& c : cases) {
    ConversionError e{conv::InvalidConstraintSense{c.op}};
    EXPECT_EQ(e.message(), c.message);
    // The code is read after wrapping the conversion error in a TypeError, and it is the same
    // whichever operator was used.
    EXPECT_EQ(TypeError(e).code().text(), "E-TE0504");
  }
}

}  // namespace small_parts_test
}  // namespace corvane::typing
