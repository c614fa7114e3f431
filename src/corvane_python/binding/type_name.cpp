// The name of a Python object's type for messages.
#include "corvane_python/binding/type_name.h"

#include <cstddef>

#include "corvane_python/binding/python_error.h"

namespace corvane::python {

// Reads a type's name by attribute lookup; one function passes a failure on, the other wraps it
// and returns nullopt.
std::string type_name(PyObject* value) {
  PyRef name = check(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value)), "__name__"));
  // A metaclass can make __name__ something other than a str, which the UTF-8 call below would
  // refuse.
  PyRef text = check(PyObject_Str(name.get()));
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text.get(), &size);
  if (data == nullptr) throw PythonErrorSet{};
  return std::string(data, static_cast<std::size_t>(size));
}

std::optional<std::string> type_name_or_nothing(PyObject* value) {
  try {
    return type_name(value);
  } catch (const PythonErrorSet&) {
    // Catching the C++ exception does not reset Python's error indicator, so it is cleared
    // separately.
    PyErr_Clear();
    return std::nullopt;
  }
}

}  // namespace corvane::python
