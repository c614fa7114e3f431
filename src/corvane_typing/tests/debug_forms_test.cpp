// Debug forms of type errors, conversion errors, frames and call stacks.
#include "corvane_typing/debug_forms.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace corvane::typing {
namespace debug_forms_test {

using namespace testing;

// The debug text of each row is produced while the table is built, and the loop at the end only
// compares strings.
TEST(DebugForms, TypingValues) {
  // A list holding just axis 0, for the fold frame that must print Some([...]); the Sum row passes
  // nullopt and must print None.
  std::vector<Located<std::uint64_t>> axes = {Located<std::uint64_t>(0)};
  // Pushing one frame gives the error a call stack to print, so its debug form is WithCallStack
  // around both the error and the stack, unlike the bare TypeError rows.
  TypingError with_stack = typing_error(te::Impossible{"x"});
  with_stack.push(frame::CheckToBool{bool_(), SrcSpan()});
  struct Case {
    std::string got;
    // The last row passes `true` as the second argument, which selects the multi-line form: one
    // field per line, indented by four spaces and followed by a comma. The other rows use the
    // one-line form.
    const char* want;
  } cases[] = {
      {ast::debug(TypeError(te::Impossible{"x"})), R"(Impossible { message: "x" })"},
      {ast::debug(TypeError(te::ShapeNotSupportedForJagged{SrcSpan()})),
       "ShapeNotSupportedForJagged { loc: NoSrcSpan }"},
      {ast::debug(TypeError(te::LenAtExceedsDimension{2, {{DimensionSpec::inferred()}}, SrcSpan()})),
       "LenAtExceedsDimension { index: 2, shape: DisplayVec([InferredFromData]), loc: NoSrcSpan }"},
      {ast::debug(TypeError(te::IncompatibleTypes{bool_(), scalar(Stage::Dynamic, ScalarKind::Float), SrcSpan()})),
       "IncompatibleTypes { type1: Bool, type2: Scalar { mode: Dynamic, kind: Float }, loc: NoSrcSpan }"},
      {ast::debug(TypeError(ConversionError::could_not_convert("a", "b"))),
       R"(ConversionError(CouldNotConvertValue { from: "a", to: "b" }))"},
      {ast::debug(ConversionError{conv::InvalidConstraintSense{ComparisonOp::Lt}}), "InvalidConstraintSense(Lt)"},
      {ast::debug(TypingCallstackItem(frame::CheckTensorFold{OverloadedFoldOp::Sum, bool_(), std::nullopt, SrcSpan()})),
       "CheckTensorFold { operator: Sum, body: Bool, axis: None, loc: NoSrcSpan }"},
      {ast::debug(TypingCallstackItem(frame::CheckTensorFold{OverloadedFoldOp::Max, bool_(), axes, SrcSpan()})),
       "CheckTensorFold { operator: Max, body: Bool, axis: Some([Located { inner: 0, src_span: NoSrcSpan }]), "
       "loc: NoSrcSpan }"},
      {ast::debug(with_stack),
       R"(WithCallStack { error: Impossible { message: "x" }, call_stack: CallStack([CheckToBool { type_: Bool, loc: NoSrcSpan }]) })"},
      {ast::debug(BinaryLogicalDict::Set), "Set"},
      {ast::debug(make_evidence(BinaryLogicalDict::Bool)), "Bool"},
      {ast::debug(TypeError(te::Impossible{"x"}), true), "Impossible {\n    message: \"x\",\n}"},
  };
  // A mismatch shows both texts in full, which is enough to find the row.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace debug_forms_test
}  // namespace corvane::typing
