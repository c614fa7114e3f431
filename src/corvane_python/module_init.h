// Initialisation of corvane._corvane (multi-phase: CPython creates the
// module object, then runs the exec slot, which calls init_main_module).
#pragma once

#include "corvane_python/py_ref.h"

namespace corvane::python {

// Fills a new corvane._corvane module object, in the fixed registration
// order; throws PythonErrorSet (or a C++ exception, which the exec slot's
// guard translates) at the first step that fails.
void init_main_module(PyObject* module);

// Raises ImportError unless the calling thread runs in the main
// interpreter: the module keeps process-wide native state (interned symbols
// and spans, once-only values, worker threads) that sub-interpreters must
// not share.
void refuse_subinterpreter();

}  // namespace corvane::python
