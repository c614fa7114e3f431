// The exact text, number, code and title of every type error, and the text
// and span of every typing frame.
#include <gtest/gtest.h>

#include <string>

#include "corvane_typing/call_stack.h"
#include "corvane_typing/type_error.h"
#include "fixtures.h"

namespace corvane::typing {
namespace messages_test {

using namespace testing;

// These helpers build a new expression on each call and pass no span, so a test that checks spans
// has to build its own variables.
LExpr N() { return var("N", nat()); }
LExpr x() { return var("x", flt()); }
LExpr y() { return var("y", flt()); }
DimensionSpec inf() { return DimensionSpec::inferred(); }
// A specified dimension wraps its bound with `located_range_nat`, while `inf()` has no bound at
// all; the shape text for `LenAtExceedsDimension` shows the first as `N` and the second as `:`.
DimensionSpec dim(LExpr b) { return DimensionSpec::specified(located_range_nat(std::move(b))); }
// The two keys are distinct, so neither insertion replaces the other, and the expected text `{1:
// x, 2: y}` relies on them being listed in this order.
DictEntries entries() {
  DictEntries d;
  d.insert_or_assign(int_lit(1), x());
  d.insert_or_assign(int_lit(2), y());
  return d;
}

// `code` is the prefix and number joined without a separator, such as `TE` and 504 giving `TE504`.
// `message` is compared whole, so blank lines and closing full stops count.
struct MessageCase {
  TypeError error;
  const char* code;
  const char* message;
};

// Each row pairs an error with its exact text, and the end of the test checks that no kind was
// left out. A new kind therefore needs a row here before the test passes again. A kind may have
// several rows: `ExpectedFunction` has one without arguments and one with.
TEST(TypeErrorMessages, EveryVariant) {
  // One span serves the whole table because no expected text shows a position.
  const SrcSpan loc = span(1);
  // The order of the fields is not always the order of the text. `TypeMismatch` holds the expected
  // type first although its text names the actual type first, and `FirstDimensionMismatch{3, 2}`
  // must read as 3 required and 2 found. Unequal values in such rows make a swap visible.
  std::vector<MessageCase> cases = {
      // Internal: the binder index shows, not the offset.
      {te::DanglingBoundVar{BoundVar{1, 3}, loc}, "TE0",
       "Internal error: dangling bound variable `bvar(1)` remains in the expression during type checking."},
      // The index shows twice; the shape has no brackets, inferred axes print ":".
      {te::LenAtExceedsDimension{2, {{inf(), dim(N())}}, loc}, "TE1",
       "`len_at(2)` is out of range: the array with shape :, N has no axis 2"},
      {te::NonZeroLenAtJagged{1, loc}, "TE2",
       "`len_at(1)` is not allowed on a jagged array; only `len_at(0)` is supported.\n\n"
       "Possible fix: to get inner lengths, subscript the array first."},
      {te::ShapeNotSupportedForJagged{loc}, "TE3",
       "Cannot call `.shape()` on jagged arrays.\n\n"
       "Possible fix: use `.len_at(0)` to get the length of the first dimension."},
      // Actual first, expected second.
      {te::TypeMismatch{"float", "Set[natural]", loc}, "TE4",
       "Could not match actual type `Set[natural]` with expected `float`"},
      {te::UnboundVariable{Symbol::intern("z"), loc}, "TE5",
       "Unbound variable `z`.\n\nPossible fix: define it in the problem before using it."},
      {te::CouldNotInferType{EitherExpr{EitherExpr::Side::Right, x().inner}, loc}, "TE6",
       "Could not infer the type of `x`.\n\nPossible fix: use it in a context that determines its type "
       "(for example, apply the function to a concrete set or domain)."},
      {te::CouldNotInferEmptyListType{{}, loc}, "TE7",
       "Could not infer the element type of an empty list.\n\n"
       "Possible fix: annotate the expected type or use a non-empty list."},
      {te::CouldNotInferEmptyDictType{{}, loc}, "TE8",
       "Could not infer the key/value types of an empty dict.\n\n"
       "Possible fix: annotate the expected type or use a non-empty dict."},
      {te::IncompatibleTypesForList{{{x(), int_lit(2)}}, {{flt(), bool_()}}, loc}, "TE9",
       "Elements of the list `x, 2` have incompatible types `float, bool`; all elements must share a common type"},
      {te::IncompatibleTypesForDict{entries(), {{{bin(), flt()}, {nat(), bool_()}}}, loc}, "TE10",
       "Entries of the dict `{1: x, 2: y}` have incompatible types `(binary, float), (natural, bool)`.\n\n"
       "All keys and all values must share common types."},
      {te::IncompatibleTypes{bool_(), dyn(ScalarKind::Integer), loc}, "TE11", "Incompatible types: `bool` and `int!`"},
      // No arguments: the sentence ends after `got`.
      {te::ExpectedFunction{"a tuple expression", {}, loc}, "TE12",
       "Expected a function, but got a tuple expression.\n\n"
       "Possible fix: pass a function (e.g. a lambda), or remove the extra argument(s)."},
      // Arguments listed from the last applied to the first.
      {te::ExpectedFunction{"an expression of type `float`", {int_(), str()}, loc}, "TE12",
       "Expected a function, but got an expression of type `float` applied to argument(s) of type `str, int`.\n\n"
       "Possible fix: pass a function (e.g. a lambda), or remove the extra argument(s)."},
      {te::ExpectedDict{set(nat()), x(), loc}, "TE13", "Expected a dict type for `x`, but got `Set[natural]`"},
      {te::InstanceNotFound{"tensor dimension", str(), loc}, "TE14",
       "`tensor dimension` is not supported for type `str`"},
      {te::BinaryInstanceNotFound{"logical operator ||", nat(), bool_(), loc}, "TE15",
       "`logical operator ||` is not supported between types `natural` and `bool`"},
      {te::InvalidDimension{"natural number", dyn(ScalarKind::Natural), loc}, "TE16",
       "Invalid dimension: expected natural number not involving decision variables, but got `natural!`"},
      {te::NotSubscriptable{flt(), loc}, "TE17",
       "An expression of type `float` cannot be subscripted.\n\n"
       "Only tensors, jagged arrays, tuples, and dicts support subscripts."},
      {te::DimensionMismatch{{{dim(N())}}, {{nat(), nat()}}, loc}, "TE18",
       "Too many subscripts: the array has 1 dimension(s) (shape `[N]`), but 2 subscript(s) were given "
       "(types: `natural, natural`).\n\nPossible fix: give the array at most one subscript per dimension."},
      {te::FirstDimensionMismatch{3, 2, loc}, "TE19",
       "The tensor literal must have 3 element(s) along its first dimension, but has 2"},
      {te::InvalidAxis{2, 2, loc}, "TE20", "Invalid axis 2: the array has only 2 dimension(s)"},
      {te::DuplicateAxis{1, loc}, "TE21", "Axis 1 is specified more than once"},
      {te::Impossible{"x"}, "TE22", "Internal error: x."},
      // No parentheses around either side beyond the template's arrow.
      {te::CouldNotInferFunction{L(arr(nat(), nat())), L(flt())}, "TE23",
       "Internal error: could not infer the function supertype of `natural -> natural -> float` because no "
       "information about the argument type is available."},
      {te::DanglingFVarInPattern{Symbol::intern("i"), LPattern(Pattern::fvar(Symbol::intern("i"))), loc}, "TE24",
       "Internal error: dangling free variable `i` found in pattern `i`."},
      // A conversion error shows its own message; its code is 500 + its number.
      {ConversionError::could_not_convert("inferred dimension", "usize"), "TE500",
       "Could not convert value from inferred dimension to usize"},
      {ConversionError{conv::InvalidConstraintSense{ComparisonOp::Neq}}, "TE504",
       "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `!=`"},
      {ConversionError{conv::InvalidLogicalOperationInvolvingDecisionVariable{"comparison", "str", "str"}}, "TE507",
       "Invalid comparison involving an operand of type `str`.\n\nComparison operands in this position must be "
       "scalar values."},
      {ConversionError::divide_by_zero("x"), "TE508", "Division by zero: `x / 0`"},
  };
  // Indexed by the kind's numeric value and not by row, since the four conversion rows share a
  // single kind and must count once.
  std::vector<bool> seen(kTypeErrorKindCount, false);
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message) << c.error.variant_name();
    // The number is turned into text without padding, so number 0 gives `TE0`; a conversion error
    // numbered 8 gives 500 + 8, or `TE508`.
    EXPECT_EQ(std::string(c.error.code().prefix) + std::to_string(c.error.code().number), c.code) << c.error.variant_name();
    // The access is unchecked, so each kind's numeric value has to stay below
    // `kTypeErrorKindCount`.
    seen[static_cast<std::size_t>(c.error.kind())] = true;
  }
  // `EXPECT_TRUE` does not stop the loop, so one run names every kind that lacks a row.
  for (std::size_t k = 0; k < kTypeErrorKindCount; ++k) {
    EXPECT_TRUE(seen[k]) << "no message case for " << type_error_kind_name(static_cast<TypeErrorKind>(k));
  }
}

// The loop goes over all kinds, so a kind wrongly marked internal fails just like an internal one
// that lacks the mark.
TEST(TypeErrorMessages, InternalMarksAndTitles) {
  for (std::size_t k = 0; k < kTypeErrorKindCount; ++k) {
    auto kind = static_cast<TypeErrorKind>(k);
    // The internal kinds are spelled out here rather than derived, so marking another kind
    // internal means extending this condition too. Conversion errors are not among them.
    bool internal = kind == TypeErrorKind::DanglingBoundVar || kind == TypeErrorKind::Impossible ||
                    kind == TypeErrorKind::CouldNotInferFunction || kind == TypeErrorKind::DanglingFVarInPattern;
    EXPECT_EQ(type_error_kind_is_internal(kind), internal) << type_error_kind_name(kind);
  }
  EXPECT_EQ(type_error_kind_title(TypeErrorKind::LenAtExceedsDimension), "`len_at` index exceeds array dimensions");
  EXPECT_EQ(type_error_kind_title(TypeErrorKind::DimensionMismatch), "Too many subscripts");
  EXPECT_EQ(type_error_kind_name(TypeErrorKind::ConversionError), "ConversionError");
}

// `span` is the place the frame must report, which depends on the kind of frame: some report the
// span of the expression, type or pattern they hold, others a location stored beside it.
struct FrameCase {
  TypingCallstackItem frame;
  const char* text;
  SrcSpan span;
};

// Text and span are checked together for each frame, and a final pass requires at least one row
// per alternative of the frame variant. Some alternatives have more rows because their text
// changes with optional parts, such as `Infer` with and without argument types.
TEST(TypingFrames, TextsAndSpans) {
  const SrcSpan loc = span(2);
  // `loc` has span 2, `x` has 3 and `A` has 4, so taking the span from the wrong place shows up.
  // `InferOrder{e, loc}` must report 2, while `Infer{e, {}}` must report 3.
  LExpr e = var("x", flt(), span(3));
  LExpr arr_e = var("A", flt(), span(4));
  // Axes 0 and 2 leave a gap, so the expected `0, 2` has to come from the listed values and not
  // from a count. With `std::nullopt` in their place the text has no axis part at all.
  std::vector<Located<std::uint64_t>> axes = {Located<std::uint64_t>(0), Located<std::uint64_t>(2)};
  // Argument lists are not printed in the same order everywhere: `{int_(), str()}` reads `int,
  // str` in an `Infer` frame but `str, int` in an `InferSupertype` frame. Formatting both the same
  // way would break one of the rows.
  std::vector<FrameCase> cases = {
      {frame::Check{e, L(flt(), span(5))}, "checking if expression `x` has type `float`", span(3)},
      {frame::Infer{e, {}}, "inferring the type of expression `x`", span(3)},
      {frame::Infer{e, {int_(), str()}},
       "inferring the type of expression `x` under application with argument types `int, str`", span(3)},
      {frame::InferArrow{e, L(nat())}, "checking if the type of expression `x` is a function with domain `natural`",
       span(3)},
      // The arguments in reverse: the last applied first.
      {frame::InferSupertype{arr(int_(), flt()), {int_(), str()}, loc},
       "inferring the result type of `int -> float` applied to argument types `str, int`", loc},
      {frame::ConvertType{L(set(nat()), span(6))}, "lifting type `Set[natural]` to a typing context", span(6)},
      {frame::CheckToBool{nat(), loc}, "checking if type `natural` is convertible to Bool", loc},
      {frame::CheckFoldable{nat(), loc}, "checking if type `natural` can be folded", loc},
      {frame::CheckFunctor{nat(), loc}, "checking if type `natural` can be mappable", loc},
      {frame::CheckSubscript{flt(), {{e.inner, int_lit(2).inner}}, loc},
       "checking if type `float` can be subscripted with (x, 2): (float, natural)", loc},
      {frame::CheckNumericFold{OverloadedFoldOp::Sum, set(nat()), loc},
       "checking if type `Set[natural]` is reducible with `sum`", loc},
      {frame::CheckTensorFold{OverloadedFoldOp::Prod, nat(), std::nullopt, loc},
       "checking if type `natural` can be folded with `prod`", loc},
      {frame::CheckTensorFold{OverloadedFoldOp::Max, nat(), axes, loc},
       "checking if type `natural` can be folded with `max` along axis `0, 2`", loc},
      {frame::CheckMonoid{bool_(), OverloadedFoldOp::Min, loc}, "checking if type `bool` can be reduced with `min`",
       loc},
      {frame::CheckComparison{nat(), bool_(), ComparisonOp::Leq, loc},
       "checking if types `natural` and `bool` can be compared with `<=`", loc},
      {frame::CheckBinaryLogicalOp{nat(), bool_(), BinaryLogicalOp::And, loc},
       "checking if types `natural` and `bool` can be combined with logical operator `&&`", loc},
      {frame::CheckBinaryNumericOp{nat(), bool_(), BinaryNumericOp::Add, loc},
       "checking if types `natural` and `bool` can be combined with numeric operator `+`", loc},
      {frame::CheckUnaryLogicalOp{nat(), UnaryLogicalOp::Not, loc},
       "checking if type `natural` supports unary logical operator `!`", loc},
      {frame::CheckUnaryNumericOp{bool_(), UnaryNumericOp::Sqrt, loc},
       "checking if type `bool` supports unary numeric operator `sqrt`", loc},
      {frame::CheckTensorLikeOp{nat(), ShapeOp::len_at(Located<std::uint64_t>(1)), loc},
       "checking if type `natural` supports `len_at(1)`", loc},
      {frame::CheckTensorLikeOp{nat(), ShapeOp::shape(), loc}, "checking if type `natural` supports `shape`", loc},
      {frame::CheckRows{flt(), arr_e, loc}, "checking if type `float` of expression `A` supports `rows` operation",
       loc},
      {frame::CheckIndices{flt(), arr_e, loc},
       "checking if type `float` of expression `A` supports `indices` operation", loc},
      {frame::CheckEnumerate{flt(), loc}, "checking if type `float` supports `enumerate` operation", loc},
      // The array is not shown.
      {frame::CheckNDEnumerate{flt(), arr_e, loc}, "checking if type `float` supports `ndenumerate` operation", loc},
      // Its own span, not the argument's.
      {frame::InferOrder{e, loc}, "inferring the type of order operation with argument `x`", loc},
      {frame::CheckPattern{LPattern(Pattern::fvar(Symbol::intern("i")), span(7)), L(nat())},
       "checking if pattern `i` matches type `natural`", span(7)},
      // A frame without a span.
      {frame::CheckEnumerate{flt(), SrcSpan()}, "checking if type `float` supports `enumerate` operation", SrcSpan()},
  };
  std::vector<bool> seen(kTypingFrameKindCount, false);
  for (const auto& c : cases) {
    EXPECT_EQ(frame_text(c.frame), c.text) << frame_name(c.frame);
    EXPECT_EQ(frame_span(c.frame), c.span) << frame_name(c.frame);
    // `index()` is the position in the variant, so `kTypingFrameKindCount` has to match the number
    // of alternatives. An alternative without a row is reported below by its position only.
    seen[c.frame.index()] = true;
  }
  for (std::size_t k = 0; k < kTypingFrameKindCount; ++k) EXPECT_TRUE(seen[k]) << "no frame case " << k;
}

TEST(TypingFrames, WithCallStackAppendsInnermostFirst) {
  // The error starts with an empty call stack, so the two frames counted below come only from
  // `with_frame`.
  auto fail = []() -> Result<int, TypingError> { return err(typing_error(te::Impossible{"x"})); };
  // The inner call runs first and appends `CheckToBool`; the outer one receives that failed result
  // and appends `CheckFoldable` after it. The frames thus read from the failure outwards, and the
  // last one is the outermost check.
  auto r = with_frame(with_frame(fail(), frame::CheckToBool{nat(), span(1)}), frame::CheckFoldable{nat(), span(2)});
  ASSERT_FALSE(r.ok());
  const auto& frames = r.error().call_stack.frames;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frame_name(frames[0]), "CheckToBool");
  EXPECT_EQ(frame_name(frames[1]), "CheckFoldable");
  Result<int, TypingError> ok = 3;
  // A success must stay a success: there is no error to hold a frame, so wrapping a check in
  // `with_frame` does not turn it into a failure.
  EXPECT_TRUE(with_frame(std::move(ok), frame::CheckToBool{nat(), span(1)}).ok());
}

}  // namespace messages_test
}  // namespace corvane::typing
