// Failures of random instance-data generation, and their form as the
// compiler's failures.
#pragma once

#include "corvane_typing/call_stack.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/errors/compiler_frame.h"
#include "corvane_zelqa_compiler/errors/instance_generation_error.h"

namespace corvane::compiler {

// A generation error with the generation frames it gathered, innermost
// first.
using GenerationFailure = typing::WithCallStack<InstanceGenerationError, GenerationCallstackItem>;

// The error inside InstanceGenerationError, unchanged; each frame inside an
// InstanceGenerationCallstack frame, in the same order.
CompileError generation_failure_to_compiler(GenerationFailure failure);

}  // namespace corvane::compiler
