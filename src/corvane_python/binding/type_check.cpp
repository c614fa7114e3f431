// Class checks and the wrong-class TypeError.
#include "corvane_python/binding/type_check.h"

#include "corvane_python/binding/python_error.h"

namespace corvane::python {

// Reads class names for messages and builds the wrong-class TypeError from them; an unreadable
// name becomes placeholder text, so the TypeError is still raised.
std::string type_qualname(PyTypeObject* type) {
  PyRef name = PyRef::steal(PyType_GetQualName(type));
  Py_ssize_t size = 0;
  const char* data = name ? PyUnicode_AsUTF8AndSize(name.get(), &size) : nullptr;
  if (data == nullptr) {
    // Both a missing name and a failed UTF-8 read arrive here with an error pending, which must
    // not outlive a normal return.
    PyErr_Clear();
    return "<failed to extract type name>";
  }
  return std::string(data, static_cast<std::size_t>(size));
}

void raise_type_mismatch(PyObject* object, std::initializer_list<PyTypeObject*> accepted) {
  std::string targets;
  for (PyTypeObject* type : accepted) {
    if (!targets.empty()) targets += " | ";
    targets += type_qualname(type);
  }
  std::string message = "'" + type_qualname(Py_TYPE(object)) + "' object cannot be cast as '" + targets + "'";
  // Python copies the text into its own str, so the local message may be destroyed by the throw.
  PyErr_SetString(PyExc_TypeError, message.c_str());
  throw PythonErrorSet{};
}

}  // namespace corvane::python
