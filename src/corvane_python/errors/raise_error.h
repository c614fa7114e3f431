// Raising coded errors into Python: the class of each ExceptionKind, the
// attributes `error_code` and `doc_url`, and the raisers of the typing,
// model and namespace errors and of internal faults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane_model/model_error.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_typing/call_stack.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/errors/constraint_namespace_error.h"
#include "corvane_zelqa_compiler/errors/dvar_namespace_error.h"
#include "support/error_code.h"

namespace corvane::python {

// The Python class an exception of `kind` is raised as (borrowed).
PyBorrowed exception_kind_class(ExceptionKind kind);

// Sets `class(message)` as the pending exception, with the attributes
// `error_code` (the code's text) and `doc_url` (its page); an exception
// already pending becomes its __context__. Never throws: when building the
// exception fails, that failure (normally MemoryError) is what is pending.
void new_error_with_code(ExceptionKind kind, std::string_view message, const ErrorCode& code) noexcept;

// Errors that travelled with a call stack: the traceback message, raised as
// the error's class (a typing error always as corvane._corvane.TypeError).
void raise_with_traceback(const typing::TypingError& error);
void raise_with_traceback(const model::ModelErrorWithStack& error);
// A namespace error has no frames: the header and two empty lines precede
// its label line.
void raise_with_traceback(const model::NamespaceError& error);
// The compiler's errors: with their frames (the innermost located one gives
// the snippet), and the errors of its decision-variable and constraint
// tables, which have none, laid out as a namespace error is.
void raise_with_traceback(const compiler::CompileError& error);
void raise_with_traceback(const compiler::DVarNamespaceError& error);
void raise_with_traceback(const compiler::ConstraintNamespaceError& error);

// A model or conversion error without call stack: label, text, hint.
void raise_without_traceback(const model::ModelError& error);
void raise_without_traceback(const typing::ConversionError& error);

// The text of a fault with any leading "internal error: " (in any case)
// and one final full stop removed: what E-IE0100's context shows.
std::string fault_context(std::string_view what);

// Raises the coded internal error E-IE0100 (RuntimeError) for a fault
// described by `what`. Never throws.
void raise_internal_error(std::string_view what) noexcept;

}  // namespace corvane::python
