// The private module function `_expression_spans`: the kinds and source
// lines of the outermost nodes of an Expression and of their operators,
// so that tests can see where the Python operators locate what they build.
#pragma once

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Adds "_expression_spans" to `module` without entering it in __all__.
// Throws PythonErrorSet when the function cannot be made or set.
void add_expression_spans_function(PyObject* module);

}  // namespace corvane::python
