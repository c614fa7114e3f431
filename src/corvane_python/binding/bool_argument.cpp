// Python bool arguments.
#include "corvane_python/binding/bool_argument.h"

#include <string>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/type_check.h"

namespace corvane::python {

// Identity with the two singletons decides the result, so no truth test is run on the object and 1
// is not taken for True.
bool extract_bool(PyObject* object) {
  if (object == Py_True) return true;
  if (object == Py_False) return false;
  const std::string message = "'" + type_qualname(Py_TYPE(object)) + "' object cannot be converted to 'PyBool'";
  PyErr_SetString(PyExc_TypeError, message.c_str());
  throw PythonErrorSet{};
}

std::optional<bool> extract_optional_bool(PyObject* object) {
  // Null must be caught first, since extract_bool would read its type.
  if (object == nullptr) return std::nullopt;
  return extract_bool(object);
}

}  // namespace corvane::python
