// The name of a Python object's type, as messages show it:
// str(type(value).__name__).
#pragma once

#include <optional>
#include <string>

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// A failure to read it is passed on (PythonErrorSet).
std::string type_name(PyObject* value);
// Nothing when it cannot be read; the failure is discarded.
std::optional<std::string> type_name_or_nothing(PyObject* value);

}  // namespace corvane::python
