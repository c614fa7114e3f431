// The detection error's three variants, as they are and as the compiler's
// holder gives them back: message, code, exception class, internal flag
// and debug form, and the frames of a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_zelqa_compiler/errors/compiler_error.h"

namespace corvane::detection {
namespace constraint_detection_error_test {

using sarvik_conversion::SarvikConversionError;

// Builds the error's variants through their factories, compares each with literal expectations,
// then converts it to the compiler's holder and compares that with the same literals. A conversion
// that loses or changes a property therefore fails even when the error itself is right. The second
// test follows the frames that a failure gathers on its way to a CompileError.
TEST(ConstraintDetectionError, TheHolderGivesBackEverything) {
  struct Case {
    std::string what;
    ConstraintDetectionError error;
    std::string message;
    std::string code;
    ExceptionKind kind;
    bool internal;
    // The raw strings that fill this field use the delimiter d because the text can contain a
    // parenthesis followed by a quote, as in "(3)", which would end a plain raw string early.
    std::string debug;
  };
  // The two engine errors share a variant but not a code, so the code has to come from the wrapped
  // error. The model error's message is the bare engine text, without the introduction that the
  // direct engine failure carries. The subscript error is the one case with the ModelingError
  // class, yet it still counts as internal.
  const std::vector<Case> cases = {
      {"out of domain", ConstraintDetectionError::out_of_domain("c", "(3)"),
       "Internal error: the subscript `(3)` for constraint `c` is out of domain.", "E-CE0400",
       ExceptionKind::ModelingError, true, R"d(ConstraintOutOfDomain { name: "c", subs: "(3)" })d"},
      {"an engine failure", ConstraintDetectionError::sarvik(SarvikConversionError::sarvik_error("boom")),
       "Internal error: the e-graph engine failed during constraint detection.\n\nboom", "E-IE0005",
       ExceptionKind::CompileError, true, R"d(SarvikError(SarvikError("boom")))d"},
      {"an unexpected term",
       ConstraintDetectionError::sarvik(SarvikConversionError::unexpected_term("instrumented", "(Scalar 1.0)")),
       "Internal error: unexpected term in the e-graph engine: expected instrumented, got `(Scalar 1.0)`.",
       "E-IE0002", ExceptionKind::CompileError, true,
       R"d(SarvikError(UnexpectedTerm { expected: "instrumented", actual: "(Scalar 1.0)" }))d"},
      {"model analysis",
       ConstraintDetectionError::model(model::ModelError{model::me::SarvikError{5, "engine text"}}), "engine text",
       "E-IE0005", ExceptionKind::CompileError, true, R"d(ModelError(SarvikError(SarvikConversionError { number: 5, message: "engine text" })))d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.code().text(), c.code);
    EXPECT_EQ(c.error.exception_kind(), c.kind);
    EXPECT_EQ(c.error.is_internal(), c.internal);
    EXPECT_EQ(ast::debug(c.error), c.debug);

    // The source error stays intact, as it is used once more below.
    const compiler::ConstraintDetectionError held = to_compiler_error(c.error);
    EXPECT_EQ(held.message(), c.message);
    EXPECT_EQ(held.code.text(), c.code);
    EXPECT_EQ(held.kind, c.kind);
    EXPECT_EQ(held.internal, c.internal);
    EXPECT_EQ(ast::debug(held), c.debug);
    // The form chosen by true has no literal in the cases, so the two sides are compared with each
    // other.
    EXPECT_EQ(ast::debug(held, true), ast::debug(c.error, true));
  }
}

TEST(ConstraintDetectionError, AFailureKeepsItsFramesInOrder) {
  ConstraintDetectionFailure failure =
      detection_failure(ConstraintDetectionError::sarvik(sarvik_conversion::SarvikConversionError::sarvik_error("x")));
  // Frames are added from the inside out, so the innermost constraint comes first.
  failure.push(compiler::detection_frame::RegisterConstraint{"inner", ast::SrcSpan()});
  failure.push(compiler::detection_frame::RegisterConstraint{"outer", ast::SrcSpan()});
  // The conversion consumes the failure, which must not be used afterwards.
  const compiler::CompileError e = to_compile_error(std::move(failure));
  EXPECT_EQ(e.error.kind(), compiler::CompilerErrorKind::ConstraintDetectionError);
  EXPECT_EQ(e.error.code().text(), "E-IE0005");
  EXPECT_TRUE(e.error.is_internal());
  // Stops here on a wrong count, before the loop takes the frames apart.
  ASSERT_EQ(e.call_stack.frames.size(), 2u);
  std::vector<std::string> names;
  for (const auto& frame : e.call_stack.frames) {
    // A frame is a variant inside a variant. std::get throws if either level holds another kind,
    // which fails the test.
    const auto& held = std::get<compiler::compiler_frame::ConstraintDetectionCallstack>(frame).frame;
    names.push_back(std::get<compiler::detection_frame::RegisterConstraint>(held).name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"inner", "outer"}));
}

}  // namespace constraint_detection_error_test
}  // namespace corvane::detection
