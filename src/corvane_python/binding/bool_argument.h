// Python bool arguments: exactly True or False, with the binding layer's
// wrong-type message "'int' object cannot be converted to 'PyBool'".
#pragma once

#include <optional>

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// True or False (bool has no subclasses); anything else, None and integers
// included, raises the TypeError above (PythonErrorSet).
bool extract_bool(PyObject* object);

// Absent (null) gives nullopt; otherwise as extract_bool.
std::optional<bool> extract_optional_bool(PyObject* object);

}  // namespace corvane::python
