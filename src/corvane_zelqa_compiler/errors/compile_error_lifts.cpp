// Errors of the neighbouring layers as the compiler's errors.
#include "corvane_zelqa_compiler/errors/compile_error_lifts.h"

#include <utility>

namespace corvane::compiler {

// Wraps errors of type checking, constraint detection and the decision variable table as
// CompileError. The two functions with a stack take the failure by value and move its frames
// across one by one, each into the frame variant for its source, so order and count stay the same;
// the other two start with an empty stack.
CompileError from_typing_error_with_stack(typing::TypingError e) {
  typing::CallStack<CompilerCallstackItem> stack;
  stack.frames.reserve(e.call_stack.frames.size());
  for (auto& f : e.call_stack.frames) stack.frames.emplace_back(compiler_frame::TypingCallstackItem{std::move(f)});
  return CompileError(CompilerError::type_error(std::move(e.error)), std::move(stack));
}

CompileError from_detection_error_with_stack(DetectionFailure e) {
  typing::CallStack<CompilerCallstackItem> stack;
  stack.frames.reserve(e.call_stack.frames.size());
  for (auto& f : e.call_stack.frames)
    stack.frames.emplace_back(compiler_frame::ConstraintDetectionCallstack{std::move(f)});
  return CompileError(CompilerError::constraint_detection(std::move(e.error)), std::move(stack));
}

// For an error that gathered no frames; a DetectionFailure goes through
// from_detection_error_with_stack, which keeps its frames.
CompileError from_detection_error(ConstraintDetectionError e) {
  return compile_error(CompilerError::constraint_detection(std::move(e)));
}

CompileError from_dvar_namespace_error(DVarNamespaceError e) {
  return compile_error(CompilerError::dvar_namespace(std::move(e)));
}

}  // namespace corvane::compiler
