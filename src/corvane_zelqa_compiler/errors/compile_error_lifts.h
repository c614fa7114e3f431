// The errors of type checking, constraint detection and the decision-variable
// table lifted into the compiler's error, so that every failure of a
// compilation leaves it as one error family.
#pragma once

#include "corvane_typing/call_stack.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/errors/compiler_frame.h"
#include "corvane_zelqa_compiler/errors/constraint_detection_error.h"
#include "corvane_zelqa_compiler/errors/dvar_namespace_error.h"

namespace corvane::compiler {

// A failure of constraint detection with the frames it gathered, innermost
// first.
using DetectionFailure = typing::WithCallStack<ConstraintDetectionError, ConstraintDetectionCallstackItem>;

// The error inside the TypeError variant; each typing frame inside a
// TypingCallstackItem frame, in the same order.
CompileError from_typing_error_with_stack(typing::TypingError e);
// The error inside the ConstraintDetectionError variant; each frame inside
// a ConstraintDetectionCallstack frame, in the same order.
CompileError from_detection_error_with_stack(DetectionFailure e);
// The bare errors, with an empty call stack.
CompileError from_detection_error(ConstraintDetectionError e);
CompileError from_dvar_namespace_error(DVarNamespaceError e);

}  // namespace corvane::compiler
