// The source location of the Python code that called into the module: the
// span every located value built from Python carries.
#pragma once

#include <string>
#include <vector>

#include "corvane_ast/phase.h"
#include "corvane_ast/src_span.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// The span of the innermost Python frame's current instruction, read once
// through the C API (frame, code, last instruction, position table, file
// name): file name as Python reports it, 1-based lines, 0-based byte
// columns, end column exclusive. Never fails and leaves no Python error
// pending: a missing frame, a position Python does not know (None columns,
// `-X no_debug_ranges`) or an unreadable file name gives NoSrcSpan.
// Call with the interpreter lock held.
ast::SrcSpan current_source_span() noexcept;

// Each object paired with its own capture, in order (all of one call get
// the span of the same Python line): the elements of a sequence argument
// turned into located values.
std::vector<ast::Located<PyRef>> locate_each(std::vector<PyRef> objects);

// The same span read the slow way, through two `inspect.stack()` calls
// (positions from the first record of one, the file name from
// source_file_of_caller). Kept to check the fast capture against Python's
// own reading; never fails either.
ast::SrcSpan inspect_source_span() noexcept;

// The file name of the innermost Python frame through `inspect.stack()`.
// A `str` result is refused with TypeError "Can't extract `str` to `Vec`";
// an empty stack is an internal error; any other failure is the Python
// exception raised on the way (PythonErrorSet).
std::string source_file_of_caller();

// The expression value with its span replaced by the caller's current span;
// the tree is not touched.
ast::UserExpr caller_span_or_none(ast::UserExpr value);

}  // namespace corvane::python
