// One pass of the decorator API over a decorated function: its source read
// and parsed, the definition desugared, compiled and executed in the
// namespaces of the code that applied the decorator, and the new function
// called once with the problem itself.
#pragma once

#include <string>

#include "corvane_python/binding/py_class.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Runs the pass; `hold` is the caller's exclusive borrow of `problem`,
// released exactly once: before the user's function runs, or when the pass
// fails earlier. Returns the function's `__name__`. Failures raise
// (PythonErrorSet): the "SE" errors of the pass, and the exceptions of
// `inspect`, `compile`, `exec` and the user's function unchanged. Changes
// the function made before failing stay in the problem.
std::string desugar_problem_function(PyObject* problem, PyObject* function, BorrowHolder& hold);

}  // namespace corvane::python
