// Reading and making Python str values.
#include "corvane_python/binding/string_argument.h"

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/type_check.h"

namespace corvane::python {

// Moves text between Python str objects and UTF-8 C++ strings; a failed read or creation leaves
// the Python exception set and throws PythonErrorSet.
std::string extract_string(PyObject* object) {
  if (!PyUnicode_Check(object)) {
    const std::string message = "'" + type_qualname(Py_TYPE(object)) + "' object cannot be converted to 'PyString'";
    PyErr_SetString(PyExc_TypeError, message.c_str());
    throw PythonErrorSet{};
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (data == nullptr) throw PythonErrorSet{};
  // The buffer belongs to the str object, so the text is copied out, and the explicit size keeps
  // embedded null characters.
  return std::string(data, static_cast<std::size_t>(size));
}

std::optional<std::string> extract_optional_string(PyObject* object) {
  // An empty str is not absence: it gives an engaged optional holding an empty string.
  if (object == nullptr || object == Py_None) return std::nullopt;
  return extract_string(object);
}

PyRef string_object(std::string_view text) {
  return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

}  // namespace corvane::python
