// Tests of the model and namespace errors: texts, codes, exception kinds,
// lifts, frames and their rendering.
#include "corvane_model/model_error.h"

#include <gtest/gtest.h>

#include "corvane_ast/builders.h"
#include "corvane_typing/builders.h"

namespace corvane::model {
namespace model_error_test {

using ast::ScalarKind;
using ast::SrcLoc;
using ast::SrcSpan;
using ast::Stage;

// Interning makes equal texts give equal symbols, so symbols built in different places of the
// tests can be compared.
Symbol sym(std::string_view s) { return Symbol::intern(s); }

// The four lists have the same type, so swapping two of them still compiles. Their order is
// decision variables, placeholders, named expressions, labels. Each list goes into a NameSet, and
// the texts and debug forms below show the names sorted whatever order is passed in.
NamespaceError undefined(std::string_view name, std::vector<Symbol> dvars, std::vector<Symbol> placeholders,
                         std::vector<Symbol> named, std::vector<Symbol> labels) {
  return NamespaceError{nse::UndefinedParameter{sym(name), NameSet(std::move(dvars)), NameSet(std::move(placeholders)),
                                                NameSet(std::move(named)), NameSet(std::move(labels))}};
}

ast::LType natural_type() { return ast::LType(typing::scalar(Stage::Static, ScalarKind::Natural)); }

// Builds just two kinds: ShapeError has its own branch, and any other argument gives DivideByZero.
// A test that wants a third kind has to add a branch, or it would silently check the wrong error.
typing::ConversionError other_conversion(typing::ConversionErrorKind k) {
  if (k == typing::ConversionErrorKind::ShapeError) return typing::ConversionError::shape_error("some message");
  return typing::ConversionError::divide_by_zero("some message");
}

// Compares whole texts, line breaks included, because users read them as they are. Each row is
// checked twice, on the bare namespace error and after the lift into a model error, which must add
// no words of its own.
TEST(NamespaceErrorText, Messages) {
  struct Case {
    const char* what;
    NamespaceError error;
    std::string text;
  };
  // All four groups are listed even when empty, as `[]`. In the conflict rows the optional type
  // decides the wording: with a type the text says `of type`, without one that part is left out.
  // Available labels are sorted like the other names, so Z, A is shown as [A, Z].
  const std::vector<Case> cases = {
      {"empty namespace", undefined("foo", {}, {}, {}, {}),
       "No placeholder, named expression, decision variable, or category label named `foo` is defined.\n\n"
       "Currently defined names:\n  - decision variables: []\n  - placeholders: []\n  - named expressions: []\n"
       "  - category labels: []"},
      {"sorted byte-wise, prefixes first", undefined("w", {sym("x")}, {sym("b"), sym("a"), sym("ab")}, {}, {sym("C")}),
       "No placeholder, named expression, decision variable, or category label named `w` is defined.\n\n"
       "Currently defined names:\n  - decision variables: [x]\n  - placeholders: [a, ab, b]\n"
       "  - named expressions: []\n  - category labels: [C]"},
      {"taken by a placeholder", NamespaceError{nse::ConflictingName{sym("N"), NamespaceItemKind::Placeholder, natural_type()}},
       "The name `N` is already used by a placeholder of type `natural`.\n\nPossible fix: choose a different name."},
      {"taken by a category label",
       NamespaceError{nse::ConflictingName{sym("C"), NamespaceItemKind::CategoryLabel, std::nullopt}},
       "The name `C` is already used by a category label.\n\nPossible fix: choose a different name."},
      {"labels given as Z, A", NamespaceError{nse::UndefinedCategoryLabel{sym("D"), {sym("Z"), sym("A")}}},
       "Undefined category label `D`; available category labels: [A, Z]"},
      {"no labels", NamespaceError{nse::UndefinedCategoryLabel{sym("D"), {}}},
       "Undefined category label `D`; available category labels: []"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.text) << c.what;
    // Wrapped in a model error, the text is the namespace error's own.
    EXPECT_EQ(from_namespace_error(c.error).error.message(), c.text) << c.what;
  }
}

TEST(ModelErrorText, Messages) {
  struct Case {
    const char* what;
    ModelError error;
    std::string text;
  };
  // In the shape text an open entry is written as `:` and a fixed one as its expression, so open
  // plus N gives [:, N]. Parameter names are joined by commas, each in its own backquotes. The
  // SarvikError row shows its text unchanged and leaves out its number 0, which belongs to the
  // code instead.
  const std::vector<Case> cases = {
      {"open entry and expression",
       ModelError{me::InconsistentDimensionAndShape{sym("a"), 3, {ShapeEntry::open(), ShapeEntry::of(ast::make_fvar("N"))}}},
       "Dimension mismatch: placeholder `a` is declared to be of dimension 3, but given inconsistent shape [:, N]"},
      {"empty shape", ModelError{me::InconsistentDimensionAndShape{sym("a"), 1, {}}},
       "Dimension mismatch: placeholder `a` is declared to be of dimension 1, but given inconsistent shape []"},
      {"placeholder parameters", ModelError{me::ConflictingPlaceholderParameters{sym("p"), {"dict_keys"}, {"ndim", "shape"}}},
       "Conflicting placeholder parameters for `p`.\n\nCannot specify both dict-related parameters (`dict_keys`) and "
       "array-related parameters (`ndim`, `shape`)."},
      {"decision variable parameters", ModelError{me::ConflictingDecisionVariableParameters{sym("x")}},
       "Conflicting decision variable parameters for `x`.\n\nCannot specify both `dict_keys` and `shape`."},
      {"nested", ModelError{me::NestedConstraintNotSupported{}},
       "Nested comparisons are not supported in constraints yet.\n\nA constraint must be a single `<=`, `>=`, or `==` "
       "comparison."},
      {"jagged", ModelError{me::JaggedArrayConstraintNotSupported{}},
       "Constraints comparing jagged arrays are not supported.\n\nPossible fix: compare regular arrays or scalar "
       "elements instead."},
      {"dimension names the constraint twice", ModelError{me::InconsistentConstraintDimension{"c", 1, 2}},
       "Constraint `c` is defined again with a different number of subscripts.\n\nThe existing definition uses 1 "
       "subscript(s), but the new one uses 2.\n\nPossible fix: give every definition of `c` the same number of "
       "subscripts, or use a different constraint name."},
      {"not a comparison", ModelError{me::ConstraintMustBeComparison{"x + 1"}},
       "A constraint must be defined by a comparison expression such as `x + y <= b`, but got `x + 1`.\n\nPossible "
       "fix: write the constraint as a `<=`, `>=`, or `==` comparison."},
      {"not storable", ModelError{me::NamedExprNotZelqaStorable{"s", "Set[int]"}},
       "The named expression `s` has type `Set[int]`, which cannot be stored as an ZELQA NamedFunction.\n\nOnly the "
       "following types can be stored:\n  - numeric scalars\n  - tensors of numeric scalars\n  - dicts of numeric "
       "scalars with a fully known key set\n\nPossible fix: pass `save_in_zelqa=False` or change the definition to "
       "a supported type."},
      {"sarvik", ModelError{me::SarvikError{0, "Internal error: unexpected term"}}, "Internal error: unexpected term"},
      {"sense", ModelError{me::ConversionError{typing::ConversionError{typing::conv::InvalidConstraintSense{ast::ComparisonOp::Neq}}}},
       "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `!=`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.text) << c.what;
}

// Pins the code, the exception kind and the variant name of each listed error. The model's own
// errors are numbered 0 to 8 here and namespace errors from 100. The three Namespace rows share
// one variant name but differ in number, since the number comes from the wrapped error: 100, 101
// and 102.
TEST(ModelErrorCode, CatalogueVariants) {
  struct Case {
    ModelError error;
    std::uint32_t number;
    ExceptionKind kind;
    std::string_view name;
  };
  const std::vector<Case> cases = {
      {ModelError{me::InconsistentDimensionAndShape{sym("a"), 1, {}}}, 0, ExceptionKind::ModelingError,
       "InconsistentDimensionAndShape"},
      {ModelError{me::ConflictingPlaceholderParameters{sym("p"), {}, {}}}, 1, ExceptionKind::ValueError,
       "ConflictingPlaceholderParameters"},
      {ModelError{me::ConflictingDecisionVariableParameters{sym("x")}}, 2, ExceptionKind::ValueError,
       "ConflictingDecisionVariableParameters"},
      {ModelError{me::NestedConstraintNotSupported{}}, 3, ExceptionKind::ModelingError, "NestedConstraintNotSupported"},
      {ModelError{me::JaggedArrayConstraintNotSupported{}}, 4, ExceptionKind::ModelingError,
       "JaggedArrayConstraintNotSupported"},
      {ModelError{me::ConflictingConstraintDefinition{"c", nullptr, {}, nullptr, {}}}, 5, ExceptionKind::ModelingError,
       "ConflictingConstraintDefinition"},
      {ModelError{me::InconsistentConstraintDimension{"c", 1, 2}}, 6, ExceptionKind::ModelingError,
       "InconsistentConstraintDimension"},
      {ModelError{me::ConstraintMustBeComparison{"x"}}, 7, ExceptionKind::ValueError, "ConstraintMustBeComparison"},
      {ModelError{me::NamedExprNotZelqaStorable{"s", "t"}}, 8, ExceptionKind::BuiltinTypeError,
       "NamedExprNotZelqaStorable"},
      {ModelError{me::Namespace{undefined("w", {}, {}, {}, {})}}, 100, ExceptionKind::ModelingError, "Namespace"},
      {ModelError{me::Namespace{NamespaceError{nse::ConflictingName{sym("C"), NamespaceItemKind::CategoryLabel, {}}}}},
       101, ExceptionKind::ModelingError, "Namespace"},
      {ModelError{me::Namespace{NamespaceError{nse::UndefinedCategoryLabel{sym("D"), {}}}}}, 102,
       ExceptionKind::ModelingError, "Namespace"},
  };
  // The message is not asked for in this loop. The ConflictingConstraintDefinition row holds two
  // null pointers, so it serves for the code, kind and name but is not an example of a complete
  // error.
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.code(), (ErrorCode{"MD", c.number})) << c.name;
    EXPECT_EQ(c.error.exception_kind(), c.kind) << c.name;
    EXPECT_FALSE(c.error.is_internal()) << c.name;
    EXPECT_EQ(c.error.variant_name(), c.name);
  }
  const ModelError dimension{me::InconsistentConstraintDimension{"c", 1, 2}};
  // The text form puts `E-` before the prefix and pads the number to four digits: 6 becomes 0006
  // and 100 becomes 0100.
  EXPECT_EQ(dimension.code().text(), "E-MD0006");
  const ModelError ns{me::Namespace{undefined("w", {}, {}, {}, {})}};
  EXPECT_EQ(ns.code().text(), "E-MD0100");
}

// An error lifted from the typing side keeps its TE code, so the same fault has one number
// wherever it surfaces. The exception kind is less stable: it depends on the error and also on the
// wrapper through which it arrived.
TEST(ModelErrorCode, WrappedErrors) {
  using K = typing::ConversionErrorKind;
  const typing::ConversionError sense{typing::conv::InvalidConstraintSense{ast::ComparisonOp::Lt}};
  const typing::ConversionError divide = other_conversion(K::DivideByZero);
  const typing::ConversionError shape = other_conversion(K::ShapeError);

  ModelError sense_error = from_conversion_error(sense).error;
  // Lt is no valid constraint sense. Although the error comes from a conversion, it is raised as a
  // modelling error, unlike the conversion failures that become value or type errors.
  EXPECT_EQ(sense_error.code(), (ErrorCode{"TE", 504}));
  EXPECT_EQ(sense_error.exception_kind(), ExceptionKind::ModelingError);

  // The same DivideByZero: a built-in ValueError on its own, the module's
  // TypeError inside a typing error; TE 508 both times.
  ModelError divide_alone = from_conversion_error(divide).error;
  EXPECT_EQ(divide_alone.code().text(), "E-TE0508");
  EXPECT_EQ(divide_alone.exception_kind(), ExceptionKind::ValueError);
  ModelError divide_typed = from_typing_error(typing::typing_error(typing::TypeError(divide))).error;
  EXPECT_EQ(divide_typed.code().text(), "E-TE0508");
  EXPECT_EQ(divide_typed.exception_kind(), ExceptionKind::TypeError);

  ModelError shape_typed = from_typing_error(typing::typing_error(typing::TypeError(shape))).error;
  // The code is that of the conversion error inside, not one for the typing error around it.
  EXPECT_EQ(shape_typed.code(), (ErrorCode{"TE", 503}));

  ModelError mismatch = from_typing_error(typing::typing_error(typing::te::TypeMismatch{"int", "float", {}})).error;
  // A typing error that wraps no conversion has its own low number, 4, away from the 503, 504 and
  // 508 of the conversions in this test.
  EXPECT_EQ(mismatch.code(), (ErrorCode{"TE", 4}));
  EXPECT_EQ(mismatch.exception_kind(), ExceptionKind::TypeError);
  EXPECT_FALSE(mismatch.is_internal());
  // Impossible is the one typing error here that counts as internal, while the ordinary mismatch
  // above does not.
  EXPECT_TRUE(from_typing_error(typing::typing_error(typing::te::Impossible{"x"})).error.is_internal());

  // The number held by the error becomes the code number, under the prefix IE: 3 gives E-IE0003.
  // Unlike the errors in the catalogue, this one is internal.
  ModelError sarvik{me::SarvikError{3, "text"}};
  EXPECT_EQ(sarvik.code().text(), "E-IE0003");
  EXPECT_EQ(sarvik.exception_kind(), ExceptionKind::CompileError);
  EXPECT_TRUE(sarvik.is_internal());

  // Expected kinds for conversion errors that stand on their own. The table is written by hand, so
  // a kind added to the enum is not checked until it gets a row. Neighbours can differ:
  // DivideByZero is a ValueError, ShapeError a TypeError, and InvalidConstraintSense a
  // ModelingError.
  const std::vector<std::pair<K, ExceptionKind>> conversions = {
      {K::CouldNotConvertValue, ExceptionKind::TypeError},
      {K::ValueOutOfRange, ExceptionKind::ValueError},
      {K::JaggedArrayDepthUndetermined, ExceptionKind::ValueError},
      {K::ShapeError, ExceptionKind::TypeError},
      {K::InvalidConstraintSense, ExceptionKind::ModelingError},
      {K::UnsupportedComparisonOperatorOnCategoryLabel, ExceptionKind::TypeError},
      {K::CategoryLabelCannotBeConstrained, ExceptionKind::TypeError},
      {K::InvalidLogicalOperationInvolvingDecisionVariable, ExceptionKind::TypeError},
      {K::DivideByZero, ExceptionKind::ValueError},
      {K::ZelqaCoefficientError, ExceptionKind::ValueError},
  };
  for (const auto& [kind, exception] : conversions) {
    EXPECT_EQ(conversion_exception_kind(kind), exception) << typing::conversion_error_kind_name(kind);
  }
}

// Passes lines and columns through as stored: lines count from 1, columns from 0. Expected texts
// therefore show each column one higher than the argument.
SrcSpan span(std::uint64_t l1, std::uint64_t c1, std::uint64_t l2, std::uint64_t c2) {
  return SrcSpan::real("m.py", SrcLoc{l1, c1}, SrcLoc{l2, c2});
}

// A typing frame is held through a shared pointer to a const item, so the item is moved onto the
// heap first and cannot be changed through the frame.
ModelCallStackItem typing_frame(typing::TypingCallstackItem f) {
  return model_frame::Typing{std::make_shared<const typing::TypingCallstackItem>(std::move(f))};
}

TEST(ModelFrames, SpanText) {
  // Stored columns 4 and 8 are shown as 5 and 9. A span on one line names the line once.
  EXPECT_EQ(src_span_text(span(3, 4, 3, 8)), "File \"m.py\", line 3, col 5-9");
  // Once the span crosses lines, each end gets its own line and column: (3, 4) to (4, 1) becomes
  // 3:5-4:2.
  EXPECT_EQ(src_span_text(span(3, 4, 4, 1)), "File \"m.py\", 3:5-4:2");
  // A default span has no location, and its text says so instead of showing zeros.
  EXPECT_EQ(src_span_text(SrcSpan()), "<location unavailable>");
}

TEST(ModelFrames, RenderOutermostFirst) {
  const ast::Type natural = typing::scalar(Stage::Static, ScalarKind::Natural);
  // Frames are stored innermost first, in the order they are pushed while an error travels
  // outwards. The second one has no span on purpose, to show what rendering and collecting do with
  // it.
  ModelFrames frames = {
      typing_frame(typing::frame::CheckToBool{natural, span(1, 0, 1, 1)}),
      typing_frame(typing::frame::CheckFoldable{natural, SrcSpan()}),
      typing_frame(typing::frame::CheckFunctor{natural, span(2, 0, 3, 4)}),
      model_frame::AddConstraint{"c", span(7, 2, 7, 9)},
  };
  // Rendering reverses the stored order, so AddConstraint, stored last, is printed first. The
  // frame without a span keeps its `while` line but gets no `defined at` line.
  EXPECT_EQ(format_model_frames(frames, "\n"),
            "    while adding constraint `c`,\n"
            "        defined at File \"m.py\", line 7, col 3-10\n"
            "    while checking if type `natural` can be mappable,\n"
            "        defined at File \"m.py\", 2:1-3:5\n"
            "    while checking if type `natural` can be folded,\n"
            "    while checking if type `natural` is convertible to Bool,\n"
            "        defined at File \"m.py\", line 1, col 1-2");
  // The innermost frame has a span, so its text goes on after `Bool,`. The absence of `Bool,|`
  // shows that the separator is not used for the break inside a frame.
  EXPECT_EQ(format_model_frames(frames, "|").find("Bool,|"), std::string::npos);
  // Spans keep the stored order, innermost first, the opposite of the rendered text. The frame
  // without a location is skipped, so four frames give three spans.
  const std::vector<SrcSpan> spans = collect_frame_spans(frames);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0], span(1, 0, 1, 1));
  EXPECT_EQ(spans[1], span(2, 0, 3, 4));
  EXPECT_EQ(spans[2], span(7, 2, 7, 9));

  EXPECT_EQ(format_model_frames({}, "\n"), "");
  EXPECT_TRUE(collect_frame_spans({}).empty());
  // The text of a single frame has neither the leading `while` nor the location;
  // format_model_frames adds both.
  EXPECT_EQ(model_frame_text(model_frame::AddConstraint{"c", {}}), "adding constraint `c`");
}

// The lift turns each typing frame into a model frame at the same index. Reversing them here would
// turn the rendered trace upside down, because rendering does its own reversal.
TEST(ModelErrorLift, TypingFramesKeepTheirOrder) {
  const ast::Type natural = typing::scalar(Stage::Static, ScalarKind::Natural);
  // The error has a span of its own, ending at column 3, which differs from both frame spans, so a
  // mix-up between them would show.
  typing::TypingError e = typing::typing_error(typing::te::TypeMismatch{"int", "float", span(1, 0, 1, 3)});
  e.push(typing::frame::CheckToBool{natural, span(1, 0, 1, 1)});
  e.push(typing::frame::CheckFoldable{natural, span(2, 0, 2, 1)});
  ModelErrorWithStack lifted = from_typing_error(std::move(e));
  // A wrong count has to stop the test, since the lines below index into the vector.
  ASSERT_EQ(lifted.call_stack.frames.size(), 2u);
  EXPECT_EQ(model_frame_span(lifted.call_stack.frames[0]), span(1, 0, 1, 1));
  EXPECT_EQ(model_frame_span(lifted.call_stack.frames[1]), span(2, 0, 2, 1));
  EXPECT_EQ(lifted.error.variant_name(), "TypeError");
}

// Covers both ways through from_bound_typing_error. A type mismatch has its expected type replaced
// by the given description and loses its frames. Any other error, shown here by InvalidAxis, is
// lifted with its frames and the description is ignored.
TEST(ModelErrorLift, BoundTypingError) {
  const ast::Type natural = typing::scalar(Stage::Static, ScalarKind::Natural);
  typing::TypingError mismatch = typing::typing_error(typing::te::TypeMismatch{"float", "Array[:; float]", span(1, 0, 1, 2)});
  mismatch.push(typing::frame::CheckToBool{natural, span(1, 0, 1, 1)});
  ModelErrorWithStack m = from_bound_typing_error(
      std::move(mismatch), "A scalar value or array of dimension 2 containing no decision variables");
  // One frame was pushed before the lift, so an empty stack means that it was dropped, not that
  // there was none.
  EXPECT_TRUE(m.call_stack.frames.empty());
  // The first field of the mismatch, `float`, is the expected type and is the one replaced; the
  // actual type `Array[:; float]` stays.
  EXPECT_EQ(m.error.message(),
            "Could not match actual type `Array[:; float]` with expected `A scalar value or array of dimension 2 "
            "containing no decision variables`");
  const auto* te = std::get_if<me::TypeError>(&m.error.v);
  ASSERT_NE(te, nullptr);
  // The location of the mismatch survives, and with the frames gone it is what still points to the
  // source.
  EXPECT_EQ(std::get<typing::te::TypeMismatch>(te->error.v).loc, span(1, 0, 1, 2));

  typing::TypingError other = typing::typing_error(typing::te::InvalidAxis{3, 2, SrcSpan()});
  other.push(typing::frame::CheckToBool{natural, span(1, 0, 1, 1)});
  ModelErrorWithStack kept = from_bound_typing_error(std::move(other), "unused");
  EXPECT_EQ(kept.call_stack.frames.size(), 1u);
  // The description must not leak into an error that is not a mismatch.
  EXPECT_EQ(kept.error.message().find("unused"), std::string::npos);
}

TEST(ModelErrorDebug, Forms) {
  NamespaceErrorWithStack ns(undefined("w", {sym("x")}, {sym("b"), sym("a")}, {}, {}));
  // Name sets print in braces and sorted, so b, a comes out as "a", "b". The frames print as a
  // list, whose order matters.
  EXPECT_EQ(ast::debug(ns),
            "WithCallStack { error: UndefinedParameter { name: \"w\", decision_vars: {\"x\"}, placeholders: {\"a\", "
            "\"b\"}, named_exprs: {}, category_labels: {} }, call_stack: CallStack([]) }");
  EXPECT_EQ(ast::debug(NamespaceError{nse::ConflictingName{sym("C"), NamespaceItemKind::CategoryLabel, std::nullopt}}),
            "ConflictingName { name: \"C\", kind: CategoryLabel, type_: None }");

  ModelErrorWithStack m = model_error(me::InconsistentConstraintDimension{"c", 1, 2});
  // The frame type is a variant, so the alternative is named in place and built from its name and
  // span.
  m.call_stack.frames.emplace_back(std::in_place_type<model_frame::AddConstraint>, "c", SrcSpan());
  EXPECT_EQ(ast::debug(m),
            "WithCallStack { error: InconsistentConstraintDimension { name: \"c\", expected_dim: 1, actual_dim: 2 }, "
            "call_stack: CallStack([AddConstraint { name: \"c\", loc: NoSrcSpan }]) }");
  // A variant without fields prints as its bare name, with no braces.
  EXPECT_EQ(ast::debug(ModelError{me::NestedConstraintNotSupported{}}), "NestedConstraintNotSupported");
  EXPECT_EQ(ast::debug(ModelError{me::InconsistentDimensionAndShape{sym("a"), 2, {ShapeEntry::open()}}}),
            "InconsistentDimensionAndShape { name: \"a\", dim: 2, shape: [Open] }");
}

}  // namespace model_error_test
}  // namespace corvane::model
