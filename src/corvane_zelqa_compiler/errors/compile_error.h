// CompileError: a CompilerError with the compiler's call-stack frames
// (compiler_frame.h), appended as it travels outward (innermost first).
// Errors made while evaluating start with an empty call stack.
#pragma once

#include <string>
#include <utility>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_zelqa_compiler/errors/compiler_error.h"
#include "corvane_zelqa_compiler/errors/compiler_frame.h"

namespace corvane::compiler {

using CompileError = typing::WithCallStack<CompilerError, CompilerCallstackItem>;

// The error with an empty call stack.
inline CompileError compile_error(CompilerError e) { return CompileError(std::move(e)); }
inline CompileError from_conversion_error(typing::ConversionError e) {
  return CompileError(CompilerError::conversion(std::move(e)));
}
// A value that contradicts the type checking recorded for it: the typing
// error Impossible, with an empty call stack.
inline CompileError type_inconsistency(std::string message) {
  return compile_error(CompilerError::type_error(typing::TypeError(typing::te::Impossible{std::move(message)})));
}

}  // namespace corvane::compiler
