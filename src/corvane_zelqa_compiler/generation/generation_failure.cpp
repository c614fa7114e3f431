// Generation failures as the compiler's failures.
#include "corvane_zelqa_compiler/generation/generation_failure.h"

#include <utility>

namespace corvane::compiler {

// Wraps the error and each of its frames in the compiler's own types, keeping the frame order. The
// failure is taken by value so that its parts can be moved out.
CompileError generation_failure_to_compiler(GenerationFailure failure) {
  typing::CallStack<CompilerCallstackItem> stack;
  stack.frames.reserve(failure.call_stack.frames.size());
  for (auto& f : failure.call_stack.frames)
    stack.frames.emplace_back(compiler_frame::InstanceGenerationCallstack{std::move(f)});
  return CompileError(CompilerError::instance_generation(std::move(failure.error)), std::move(stack));
}

}  // namespace corvane::compiler
