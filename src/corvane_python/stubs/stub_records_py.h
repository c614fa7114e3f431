// The type-stub records as Python sees them: a private module function that
// returns every registered record as plain Python data, for the stub writer
// (scripts/stubgen.py) and the tests.
#pragma once

#include <Python.h>

namespace corvane::python {

// Adds "_stub_records" to `module`: a function without arguments that
// returns a dictionary with one list per record kind ("classes",
// "method_blocks", "enums", "functions", "module_variables",
// "type_aliases", "reexports", "module_docs"), each record a dictionary of
// its fields with every type and default text produced. Returns 0, or -1
// with an exception set.
int add_stub_records_function(PyObject* module);

}  // namespace corvane::python
