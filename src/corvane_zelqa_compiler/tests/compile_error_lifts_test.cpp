// Errors of type checking, constraint detection and the decision-variable
// table lifted into the compiler's error: variant, code, message and frames
// in their order.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/type.h"
#include "corvane_zelqa_compiler/errors/compile_error_lifts.h"

namespace corvane::compiler {
namespace compile_error_lifts_test {

namespace tf = typing::frame;

// Lifts errors of type checking, constraint detection and the decision-variable table into
// CompileError and compares the result with the source. Each test builds its source error by hand,
// so the expected kind, message and frames are known in full. Where a lift takes a call stack,
// several distinguishable frames are pushed, so that a lost or reversed frame shows. Lifts of bare
// errors must leave the call stack empty.
ast::Type natural() { return ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural); }

// Renders the frames in stored order, so that position i here can be compared with position i of
// the texts gathered before the lift.
std::vector<std::string> texts(const CompileError& e) {
  std::vector<std::string> out;
  for (const auto& f : e.call_stack.frames) out.push_back(compiler_frame_text(f));
  return out;
}

TEST(CompileErrorLifts, TypingFramesKeepTheirOrder) {
  typing::TypingError typed(typing::TypeError(typing::te::Impossible{"broken"}));
  // The frames share one type and an empty span, so their kinds alone tell them apart and reveal a
  // change of order.
  typed.push(tf::CheckToBool{natural(), ast::SrcSpan()});
  typed.push(tf::CheckFoldable{natural(), ast::SrcSpan()});
  typed.push(tf::CheckFunctor{natural(), ast::SrcSpan()});
  // The texts and the message are taken now because typed is moved into the lift below and must
  // not be read afterwards.
  std::vector<std::string> typing_texts;
  for (const auto& f : typed.call_stack.frames) typing_texts.push_back(typing::frame_text(f));
  const std::string message = typed.error.message();

  const CompileError e = from_typing_error_with_stack(std::move(typed));
  ASSERT_EQ(e.error.kind(), CompilerErrorKind::TypeError);
  EXPECT_EQ(e.error.message(), message);
  ASSERT_EQ(e.call_stack.frames.size(), 3u);
  const std::vector<std::string> kinds = {"CheckToBool", "CheckFoldable", "CheckFunctor"};
  for (std::size_t i = 0; i < 3; ++i) {
    // Every typing frame must arrive inside its own TypingCallstackItem, at the position it had
    // before.
    const auto* f = std::get_if<compiler_frame::TypingCallstackItem>(&e.call_stack.frames[i]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(typing::frame_name(f->frame), kinds[i]);
  }
  // The wrapper must not change the wording: a lifted frame prints the same text as the typing
  // frame it holds.
  EXPECT_EQ(texts(e), typing_texts);

  // No frames: none added.
  EXPECT_TRUE(from_typing_error_with_stack(typing::typing_error(typing::TypeError(typing::te::Impossible{"x"})))
                  .call_stack.frames.empty());
}

TEST(CompileErrorLifts, DetectionFramesKeepTheirOrder) {
  DetectionFailure failure(ConstraintDetectionError::out_of_domain("(3)", "c"));
  // The inner frame is pushed first, so index 0 is the innermost registration both before and
  // after the lift.
  for (const char* name : {"inner", "outer"}) {
    failure.call_stack.frames.emplace_back(std::in_place_type<detection_frame::RegisterConstraint>, name,
                                           ast::SrcSpan());
  }

  const CompileError e = from_detection_error_with_stack(std::move(failure));
  ASSERT_EQ(e.error.kind(), CompilerErrorKind::ConstraintDetectionError);
  EXPECT_EQ(e.error.code().text(), "E-CE0400");
  EXPECT_EQ(e.error.message(), "Internal error: the subscript `(3)` for constraint `c` is out of domain.");
  ASSERT_EQ(e.call_stack.frames.size(), 2u);
  // std::get throws on another alternative, so reading a name also checks that the frame was
  // wrapped as a detection frame.
  const auto names = [&](std::size_t i) {
    const auto& f = std::get<compiler_frame::ConstraintDetectionCallstack>(e.call_stack.frames[i]).frame;
    return std::get<detection_frame::RegisterConstraint>(f).name;
  };
  EXPECT_EQ(names(0), "inner");
  EXPECT_EQ(names(1), "outer");
}

TEST(CompileErrorLifts, BareErrorsHaveNoFrames) {
  const CompileError detection = from_detection_error(ConstraintDetectionError::out_of_domain("()", "d"));
  EXPECT_EQ(detection.error.kind(), CompilerErrorKind::ConstraintDetectionError);
  EXPECT_EQ(detection.error.code().text(), "E-CE0400");
  EXPECT_TRUE(detection.call_stack.frames.empty());

  // This lift takes the error alone, so there is no stack to carry over, but the table's own code
  // and full message must survive.
  const CompileError dvar = from_dvar_namespace_error(DVarNamespaceError::unknown_name("nope"));
  EXPECT_EQ(dvar.error.kind(), CompilerErrorKind::DVarNamespaceError);
  EXPECT_EQ(dvar.error.code().text(), "E-CE0201");
  EXPECT_EQ(dvar.error.message(),
            "Unknown decision variable name `nope`.\n\nNo decision variable with this name is registered in the "
            "compiler.");
  EXPECT_TRUE(dvar.call_stack.frames.empty());
}

}  // namespace compile_error_lifts_test
}  // namespace corvane::compiler
