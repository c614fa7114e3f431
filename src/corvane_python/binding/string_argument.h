// Python str arguments read into UTF-8 strings, with the binding layer's
// wrong-type message "'int' object cannot be converted to 'PyString'".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// A str (or subclass) as UTF-8; anything else raises the TypeError above
// (PythonErrorSet). A str that cannot be encoded raises its UnicodeError.
std::string extract_string(PyObject* object);

// Absent (null) or None gives nullopt; otherwise as extract_string.
std::optional<std::string> extract_optional_string(PyObject* object);

// A new str holding `text` (UTF-8).
PyRef string_object(std::string_view text);

}  // namespace corvane::python
