// Expression nodes back into model expressions: the node of each kind,
// numbers, binders and their variables, the errors with their texts and
// the order in which they surface, and the way back through the forward
// conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/cvexpr_to_expression.h"
#include "corvane_sarvik/tests/back_conversion_fixtures.h"

namespace corvane::sarvik_conversion {
namespace cvexpr_to_expression_test {

using namespace back_testing;
namespace n = ast::node;

// Converts expression nodes into model expressions and checks the outcome by kind and printed
// text, by structure, or by error message. The helper back unwraps a conversion that must succeed:
// on failure it records the error and returns the integer 0, so the other rows of a table still
// run. error_of is its counterpart for conversions that must fail. The tests move from single
// nodes through numbers and binders to error texts and the order of errors. The last one sends
// nodes to the model and back, with the input itself as the expected result.
ast::Expr back(const E& e) {
  auto r = cvexpr_to_expression(e);
  if (!r.ok()) ADD_FAILURE() << r.error().message();
  return r.ok() ? std::move(r).value() : ast::make_int(0).inner;
}

// A conversion that succeeds against expectation yields "no error: " and the printed result. That
// text equals none of the expected messages, so the row fails and shows what was built.
std::string error_of(const E& e) {
  auto r = cvexpr_to_expression(e);
  return r.ok() ? "no error: " + ast::display(r.value()) : r.error().message();
}

TEST(CVExprToExpression, EveryKindBecomesItsModelNode) {
  struct Case {
    const char* what;
    E node;
    // Kind and printed form complete each other. The label set L prints as L, just as a global
    // named L would, and the kind tells them apart; swapped operands, as in range(b, a) for
    // range(a, b), keep the kind and show up in the text.
    ast::ExprKind kind;
    std::string printed;
  };
  // The number of arguments can decide the model node. Sum(a) is a numeric fold, but Sum(a, 1) is
  // a tensor fold in which the arguments after the first are axes, so Max(a, 0, 2) gives a.max(0,
  // 2). GenArray(f, n, m) gathers what follows the function into one shape, (n, m). Roll and LenAt
  // likewise read their axis as a number and do not convert it as an operand.
  const Case cases[] = {
      {"a named variable is free, named by its text form", var("x", 0, -3), ast::ExprKind::FVar, "x_0_-3"},
      {"a global keeps its name", fvar("N"), ast::ExprKind::FVar, "N"},
      {"a string", str("a"), ast::ExprKind::Literal, "\"a\""},
      {"a boolean", boolean(true), ast::ExprKind::Literal, "true"},
      {"a tuple", tuple({fvar("a"), scalar(1)}), ast::ExprKind::Tuple, "(a, 1)"},
      {"a list", list({str("a"), scalar(1)}), ast::ExprKind::List, "\"a\", 1"},
      {"a slice with its stop only", E::make(sx::Slice<A>{nothing(), scalar(3), nothing()}), ast::ExprKind::Slice,
       "(:3)"},
      {"Sum of one argument is a numeric fold", call(MathPrimOp::Sum, {fvar("a")}),
       ast::ExprKind::OverloadedNumericFold, "sum(a)"},
      {"Sum with an axis is a tensor fold", call(MathPrimOp::Sum, {fvar("a"), scalar(1)}),
       ast::ExprKind::FoldTensorLike, "a.sum(1)"},
      {"Max with two axes", call(MathPrimOp::Max, {fvar("a"), scalar(0), scalar(2)}), ast::ExprKind::FoldTensorLike,
       "a.max(0, 2)"},
      {"Roll without axis", call(MathPrimOp::Roll, {fvar("a"), fvar("k")}), ast::ExprKind::Roll, "a.roll(k)"},
      {"Roll with axis 0", call(MathPrimOp::Roll, {fvar("a"), fvar("k"), scalar(0)}), ast::ExprKind::Roll,
       "a.roll(k, axis=0)"},
      {"LenAt takes its axis from the scalar", call(MathPrimOp::LenAt, {fvar("a"), scalar(1)}),
       ast::ExprKind::OverloadedShapeOp, "a.len_at(1)"},
      {"Shape", call(MathPrimOp::Shape, {fvar("a")}), ast::ExprKind::OverloadedShapeOp, "a.shape()"},
      {"Range of two arguments is from-to", call(MathPrimOp::Range, {fvar("a"), fvar("b")}), ast::ExprKind::Range,
       "range(a, b)"},
      {"GenArray: the shape follows the function", call(MathPrimOp::GenArray, {fvar("f"), fvar("n"), fvar("m")}),
       ast::ExprKind::GenArray, "genarray(f, (n, m))"},
      {"GenDict: the function first, the key set second", call(MathPrimOp::GenDict, {fvar("f"), fvar("K")}),
       ast::ExprKind::GenDict, "gendict(f, (K))"},
      {"Neg keeps its place among the unary functions", call(MathPrimOp::Neg, {fvar("a")}),
       ast::ExprKind::OverloadedUnaryNumeric, "- a"},
      {"Floor, the last of them", call(MathPrimOp::Floor, {fvar("a")}), ast::ExprKind::OverloadedUnaryNumeric,
       "floor(a)"},
      {"Not", call(MathPrimOp::Not, {fvar("a")}), ast::ExprKind::OverloadedUnaryLogical, "! a"},
      {"a label set by its name", call(MathPrimOp::IterCategoryLabels, {str("L")}),
       ast::ExprKind::IterCategoryLabels, "L"},
      {"Set is set(...)", call(MathPrimOp::Set, {fvar("a")}), ast::ExprKind::ToSet, "set(a)"},
      {"DictItems", call(MathPrimOp::DictItems, {fvar("d")}), ast::ExprKind::DictOp, "d.items()"},
      {"numeric Max maps by name", bin(fvar("a"), MathBinOp::Max, fvar("b")), ast::ExprKind::OverloadedBinaryNumeric,
       "max(a, b)"},
      {"Diff is logical", bin(fvar("a"), MathBinOp::Diff, fvar("b")), ast::ExprKind::OverloadedBinaryLogical,
       "diff(a, b)"},
      {"Lt is a comparison", bin(fvar("a"), MathBinOp::Lt, fvar("b")), ast::ExprKind::OverloadedComparison,
       "a < b"},
      {"a fold without conditions folds its body", fold(ast::OverloadedFoldOp::Sum, {}, fvar("b")),
       ast::ExprKind::OverloadedNumericFold, "sum(b)"},
      {"an application", E::make(sx::App<A>{fvar("f"), fvar("a")}), ast::ExprKind::App, "f(a)"},
      {"a subscript", E::make(sx::Subscript<A>{fvar("x"), {fvar("i"), scalar(2)}, {}}), ast::ExprKind::Subscript,
       "x[i, 2]"},
      {"a signature", sig(scalar_type(ast::ScalarKind::Natural), fvar("a")), ast::ExprKind::Sig, "a as natural"},
  };
  for (const Case& c : cases) {
    const ast::Expr e = back(c.node);
    EXPECT_EQ(e.kind(), c.kind) << c.what;
    EXPECT_EQ(ast::display(e), c.printed) << c.what;
  }
  // GenDict's fields: the key set is the second argument.
  const ast::Expr gendict = back(call(MathPrimOp::GenDict, {fvar("f"), fvar("K")}));
  // The function and the key set are both plain expressions, so a swap would still compile.
  // Checking them by field name catches a swap that the printer might mirror.
  EXPECT_EQ(gendict.as<n::GenDict>().key_set.inner, ast::make_fvar("K").inner);
  EXPECT_EQ(gendict.as<n::GenDict>().func.inner, ast::make_fvar("f").inner);
  // A repeated key keeps its first position and takes the last value.
  std::vector<sarvik_ast::CVExprPair<A>> entries{{fvar("k"), scalar(1)}, {fvar("j"), scalar(3)}, {fvar("k"), scalar(2)}};
  // Traced through: k takes position 0 with 1, j takes position 1 with 3, then the second k
  // replaces the 1 by 2 without moving.
  const ast::Expr dict = back(E::make(sx::Dict<A>{std::move(entries)}));
  EXPECT_EQ(ast::display(dict), "{k: 2, j: 3}");
}

TEST(CVExprToExpression, IntegralFloatsWithinTheSignedRangeBecomeIntegers) {
  struct Case {
    double x;
    bool integer;
    // Compared just when integer is true; rows that stay floats hold 0 here as filler.
    std::int64_t value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // C++ leaves the cast of a NaN, an infinity or an out-of-range double to int64 undefined, so the
  // range has to be settled before casting. The upper bound is exclusive: the largest int64, 2^63
  // - 1, has no double of its own and rounds up to 2^63, so a <= test against it would let 2^63
  // in. The lower bound, -2^63, is exact and included. 1e19 is a whole number but too large. -0.0
  // turns into 0 and loses its sign.
  const Case cases[] = {
      {3.0, true, 3},
      {-0.0, true, 0},
      {2.5, false, 0},
      {std::nan(""), false, 0},
      {inf, false, 0},
      {-inf, false, 0},
      {1e19, false, 0},
      // 2^63 has no signed 64-bit counterpart: it stays the float it is.
      {9223372036854775808.0, false, 0},
      {-9223372036854775808.0, true, std::numeric_limits<std::int64_t>::min()},
      // The largest float below 2^63.
      {9223372036854774784.0, true, 9223372036854774784},
  };
  for (const Case& c : cases) {
    // The integer alone, for callers that build no literal, is the
    // literal's.
    EXPECT_EQ(number_as_integer(c.x), c.integer ? std::optional<std::int64_t>(c.value) : std::nullopt) << c.x;
    const ast::Expr e = back(scalar(c.x));
    // l refers into e, so e has to stay a named variable for as long as l is read.
    const ast::Literal& l = e.as<n::Literal>().literal.inner;
    if (c.integer) {
      // Has to stop the test on a mismatch, because std::get throws when the variant holds another
      // alternative.
      ASSERT_TRUE(std::holds_alternative<ast::lit::Integer>(l.v)) << c.x;
      EXPECT_EQ(std::get<ast::lit::Integer>(l.v).value.inner, c.value) << c.x;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<ast::lit::Float>(l.v)) << c.x;
    const double got = std::get<ast::lit::Float>(l.v).value.inner;
    // NaN is unequal even to itself, so the NaN row needs isnan; == would fail on a correct
    // result.
    EXPECT_TRUE(std::isnan(c.x) ? std::isnan(got) : got == c.x) << c.x;
  }
}

// Builds a slot that remembers what its variable was called. The offset identifies the slot; the
// hint plays no part when patterns are compared.
ast::Pattern hinted(std::uint64_t offset, const char* hint) {
  return ast::Pattern::bvar(offset, ast::Located<ast::IrrelevantName>(ast::IrrelevantName{Symbol::intern(hint)}));
}

TEST(CVExprToExpression, BindersCloseOverTheirVariables) {
  const E x = var("x", 0, -3);
  // Under its lambda, x is the innermost binder's slot 0; under one more
  // lambda, the outer binder's.
  EXPECT_EQ(back(lam(x, x)), ast::make_lam(hinted(0, "x_0_-3"), ast::make_bvar(0, 0)).inner);
  // The body of the inner lambda lies under two binders. Counting outwards, y's lambda is 0 and
  // x's lambda is 1, so x becomes bvar(1, 0).
  EXPECT_EQ(back(lam(x, lam(var("y"), x))),
            ast::make_lam(hinted(0, "x_0_-3"), ast::make_lam(hinted(0, "y_0_0"), ast::make_bvar(1, 0))).inner);

  // A tuple pattern numbers its variables left to right; the hints are the
  // variables' text forms.
  const ast::Expr pair = back(lam(tuple({x, var("y", 1, 5)}), var("y", 1, 5)));
  const auto& l = pair.as<n::Lam>();
  // These hints, x and y, are not the real ones, x_0_-3 and y_1_5, and the patterns are equal all
  // the same. The real hint of the second slot is therefore read out separately below.
  std::vector<ast::LPattern> leaves{ast::LPattern(hinted(0, "x")), ast::LPattern(hinted(1, "y"))};
  EXPECT_EQ(l.pattern.inner, ast::Pattern::tuple(leaves));
  EXPECT_EQ(l.body.inner, ast::make_bvar(0, 1).inner);
  const auto& second = std::get<ast::pat::Tuple>(l.pattern.inner.v).patterns[1].inner;
  EXPECT_EQ(std::get<ast::pat::BVar>(second.v).name_hint->inner.name, Symbol::intern("y_1_5"));

  // A name bound twice closes nothing: both leaves and the body stay free.
  const ast::Expr twice = back(lam(tuple({x, x}), x));
  // With x in both places there is no single slot the body could mean, so the body keeps the plain
  // name and the pattern keeps named leaves instead of numbered ones.
  EXPECT_EQ(twice.as<n::Lam>().body.inner, ast::make_fvar("x_0_-3").inner);
  EXPECT_TRUE(std::holds_alternative<ast::pat::FVar>(
      std::get<ast::pat::Tuple>(twice.as<n::Lam>().pattern.inner.v).patterns[0].inner.v));

  // A type hint comes back as a type.
  const ast::Expr typed = back(lam(x, x, scalar_type(ast::ScalarKind::Integer)));
  // A scalar node type made from just a kind comes back with the Static stage.
  EXPECT_EQ(typed.as<n::Lam>().type_hint->inner, ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Integer));
}

TEST(CVExprToExpression, FailuresNameTheirTerm) {
  struct Case {
    const char* what;
    E node;
    std::string message;
  };
  // The wording is spelled out here and not taken from SarvikConversionError, so a change to a
  // message fails in this test. The next test builds its texts with that class and is left to
  // check the order alone.
  const std::string arity = "Internal error: arity mismatch in the e-graph engine: term ";
  // This text puts the offending term between backticks, while the type mismatch below leaves it
  // bare. A row therefore also shows which of the two errors was raised.
  const std::string unexpected = "Internal error: unexpected term in the e-graph engine: expected ";
  const std::string mismatch = "Internal error: type mismatch in the e-graph engine: expected ";
  const std::string nothing_text =
      "Internal error: an empty optional term appeared where an expression was required during constraint detection.";
  // An arity message names one fixed count per function, not the range that is accepted. Range
  // reports 3 for no arguments as well as for four, though Range(a, b) converts, and Roll reports
  // 2 although an axis may follow. Sum reports 1 although axes may follow. The name in the message
  // is not uniform either: Sum keeps its capital, Roll appears as roll, and Neg appears as op.
  const Case cases[] = {
      {"Nothing where an expression is needed", tuple({fvar("a"), nothing()}), nothing_text},
      {"Sum without arguments", call(MathPrimOp::Sum, {}), arity + "`Sum` expects 1 arguments, got 0."},
      {"a tensor-fold axis that is no scalar", call(MathPrimOp::Sum, {fvar("a"), str("s")}),
       unexpected + "Scalar, got `Str(\"s\")`."},
      {"an axis past the unsigned range", call(MathPrimOp::Prod, {fvar("a"), scalar(18446744073709551616.0)}),
       mismatch + "natural number literal within usize range, got 18446744073709551616."},
      {"Roll of one argument", call(MathPrimOp::Roll, {fvar("a")}), arity + "`roll` expects 2 arguments, got 1."},
      {"Roll with an axis that is no literal", call(MathPrimOp::Roll, {fvar("a"), fvar("k"), fvar("j")}),
       mismatch + "natural number literal, got FVar(\"j\")."},
      {"Roll with a fractional axis", call(MathPrimOp::Roll, {fvar("a"), fvar("k"), scalar(2.5)}),
       mismatch + "natural number literal, got 2.5."},
      {"LenAt with a negative axis", call(MathPrimOp::LenAt, {fvar("a"), scalar(-1)}),
       mismatch + "natural number literal, got -1."},
      {"LenAt with an axis that is no scalar", call(MathPrimOp::LenAt, {fvar("a"), fvar("k")}),
       unexpected + "Scalar, got `FVar(\"k\")`."},
      {"a unary function of two arguments", call(MathPrimOp::Neg, {fvar("a"), fvar("b")}),
       arity + "`op` expects 1 arguments, got 2."},
      {"Range without arguments", call(MathPrimOp::Range, {}), arity + "`range` expects 3 arguments, got 0."},
      {"Range of four", call(MathPrimOp::Range, {fvar("a"), fvar("b"), fvar("c"), fvar("d")}),
       arity + "`range` expects 3 arguments, got 4."},
      {"GenDict of three: the third is refused, not dropped",
       call(MathPrimOp::GenDict, {fvar("f"), fvar("K"), fvar("L")}), arity + "`gendict` expects 2 arguments, got 3."},
      {"GenDict of one", call(MathPrimOp::GenDict, {fvar("f")}), arity + "`gendict` expects 2 arguments, got 1."},
      {"GenArray without a shape", call(MathPrimOp::GenArray, {fvar("f")}),
       arity + "`genarray` expects 2 arguments, got 1."},
      {"DictValues of two", call(MathPrimOp::DictValues, {fvar("d"), fvar("e")}),
       arity + "`Values` expects 1 arguments, got 2."},
      {"NDEnumerate without argument", call(MathPrimOp::NDEnumerate, {}),
       arity + "`n_d_enumerate` expects 1 arguments, got 0."},
      {"a label count of a number", call(MathPrimOp::CategoryLabelCount, {scalar(1)}),
       mismatch + "string literal, got Scalar(1.0)."},
      {"a lambda over a number", lam(scalar(1.0), fvar("a")),
       unexpected + "pattern (Var or Tuple), got `Scalar(1.0)`."},
      {"a tuple pattern holding a number", lam(tuple({var("i"), scalar(2)}), fvar("a")),
       unexpected + "pattern (Var or Tuple), got `Scalar(2.0)`."},
      {"a fold whose first condition is no membership",
       fold(ast::OverloadedFoldOp::Sum, {such_that(boolean(true))}, fvar("b")),
       unexpected + "first condition to be BelongTo, got `SuchThat(Bool(true))`."},
      {"a comprehension without conditions", comprehension(fvar("a"), {}),
       unexpected + "at least one condition, got `empty conditions`."},
      {"a signature of an Other type", sig(T::make(sty::Other{"x"}), fvar("a")),
       "Internal error: unexpected type `CVType::Other(x)` in the e-graph engine."},
  };
  // Bad axes fail in different ways. One that is no number is a type mismatch for Roll but an
  // unexpected term for LenAt and Sum. A number can still be refused: 2.5 and -1 are not natural,
  // and 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.node), c.message) << c.what;
}

TEST(CVExprToExpression, TheFirstFailureInConversionOrderWins) {
  // Sum without arguments and Nothing both fail by themselves, with different messages. Several
  // rows put one on each side, so the message tells which side was converted first.
  const E no_args = call(MathPrimOp::Sum, {});
  const std::string nothing_text = SarvikConversionError::nothing_on_non_optional().message();
  const std::string sum_text = SarvikConversionError::arity_mismatch("Sum", 1, 0).message();
  struct Case {
    const char* what;
    E node;
    std::string message;
  };
  // Each row contains two faults, and the reported one marks the earlier step. The order is not
  // simply left to right: LenAt reads its axis before the array, GenArray its shape before the
  // function, and a comprehension its conditions before its term. Roll(Nothing) reports one
  // argument instead of two, because the count is checked before an argument is converted.
  // Reordering such steps leaves successful results alone but changes the error a caller sees.
  const Case cases[] = {
      {"Bin: the left operand first", bin(nothing(), MathBinOp::Add, no_args), nothing_text},
      {"App: the function first", E::make(sx::App<A>{no_args, nothing()}), sum_text},
      {"Range: in argument order", call(MathPrimOp::Range, {nothing(), no_args}), nothing_text},
      {"LenAt: the axis before the array", call(MathPrimOp::LenAt, {nothing(), scalar(-1)}),
       SarvikConversionError::type_mismatch("natural number literal", "-1").message()},
      {"GenArray: the shape before the function", call(MathPrimOp::GenArray, {nothing(), no_args}), sum_text},
      {"the argument count before any argument", call(MathPrimOp::Roll, {nothing()}),
       SarvikConversionError::arity_mismatch("roll", 2, 1).message()},
      {"Sig: the body before the type", sig(T::make(sty::Other{"x"}), nothing()), nothing_text},
      {"Lam: the pattern before the body", lam(scalar(1), nothing()),
       SarvikConversionError::unexpected_term("pattern (Var or Tuple)", "Scalar(1.0)").message()},
      {"Lam: the body before the hint", lam(var("x"), nothing(), T::make(sty::Other{"x"})), nothing_text},
      {"a comprehension: its conditions before its term",
       comprehension(nothing(), {belong_to(var("i"), fvar("S")), such_that(no_args)}), sum_text},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.node), c.message) << c.what;
}

// Nodes without binders come back unchanged through the forward
// conversion: what is lost on the way is never needed to rebuild them.
TEST(CVExprToExpression, TheForwardConversionRebuildsNodesWithoutBinders) {
  // A numeric fold in the model can stem from a call, such as Sum(a), or from a fold without
  // conditions. The list holds the fold form, Min over b, because that is the one the forward
  // conversion yields. scalar(3) passes through an integer literal on its way and returns as the
  // scalar 3, while 2.5 stays a float throughout.
  const E nodes[] = {
      scalar(2.5),
      scalar(3),
      str("s"),
      tuple({fvar("a"), list({boolean(false)})}),
      E::make(sx::Slice<A>{scalar(1), nothing(), scalar(2)}),
      call(MathPrimOp::GenDict, {fvar("f"), fvar("K")}),
      call(MathPrimOp::Prod, {fvar("a"), scalar(1)}),
      call(MathPrimOp::LenAt, {fvar("a"), scalar(2)}),
      call(MathPrimOp::Roll, {fvar("a"), fvar("k"), scalar(1)}),
      call(MathPrimOp::Range, {fvar("a"), fvar("b"), scalar(2)}),
      call(MathPrimOp::Enumerate, {call(MathPrimOp::Unique, {fvar("a")})}),
      call(MathPrimOp::CategoryLabelCount, {str("L")}),
      fold(ast::OverloadedFoldOp::Min, {}, fvar("b")),
      bin(bin(fvar("a"), MathBinOp::Min, scalar(1)), MathBinOp::Geq, call(MathPrimOp::Log2, {fvar("b")})),
      bin(fvar("p"), MathBinOp::Xor, call(MathPrimOp::Not, {fvar("q")})),
      E::make(sx::Subscript<A>{fvar("x"), {fvar("i")}, {}}),
      sig(T::make(sty::Set<A>{scalar_type()}), fvar("a")),
  };
  for (const E& node : nodes) {
    const ast::Expr e = back(node);
    // The null table means that no types are recorded during the forward conversion. A mismatch
    // can stem from either direction, so the printed input node is where to start looking.
    EXPECT_EQ(sarvik_ast::expression_to_cvexpr<A>(e, sarvik_ast::ConversionEnv::default_env(), nullptr), node)
        << ast::debug(node);
  }
}

}  // namespace cvexpr_to_expression_test
}  // namespace corvane::sarvik_conversion
