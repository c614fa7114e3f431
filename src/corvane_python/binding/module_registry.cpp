// Adding names to modules, with __all__ kept in step.
#include "corvane_python/binding/module_registry.h"

#include <string>

#include "corvane_python/binding/py_class.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/type_check.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Keeps a module's attributes and its __all__ list together: the adding functions work out a name
// and a value, then pass through module_add_named, which fetches or creates the list, appends the
// name and sets the attribute. Python failures leave as PythonErrorSet, a failed append as
// InternalError. Adding a name twice lists it twice.
PyRef names_list(PyObject* module) {
  PyRef all = PyRef::steal(PyObject_GetAttrString(module, "__all__"));
  if (all) {
    if (!PyList_Check(all.get())) raise_type_mismatch(all.get(), {&PyList_Type});
    return all;
  }
  // Only a missing attribute leads to a new list; another lookup error is passed on.
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonErrorSet{};
  PyErr_Clear();
  all = check(PyList_New(0));
  check_status(PyObject_SetAttrString(module, "__all__", all.get()));
  return all;
}

// Reads a str attribute (__name__) of `object`; the wrong-class TypeError
// when it is not a str.
PyRef str_attribute(PyObject* object, const char* attribute) {
  PyRef value = check(PyObject_GetAttrString(object, attribute));
  if (!PyUnicode_Check(value.get())) raise_type_mismatch(value.get(), {&PyUnicode_Type});
  return value;
}

void module_add_named(PyObject* module, PyObject* name, PyBorrowed value) {
  PyRef all = names_list(module);
  if (PyList_Append(all.get(), name) < 0) {
    // The failure travels as a C++ exception instead, so no Python error may stay pending beside
    // it.
    PyErr_Clear();
    throw InternalError("could not append __name__ to __all__");
  }
  check_status(PyObject_SetAttr(module, name, value.get()));
}

}  // namespace

void module_add(PyObject* module, std::string_view name, PyBorrowed value) {
  PyRef name_text = check(PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
  module_add_named(module, name_text.get(), value);
}

void module_add_function(PyObject* module, PyMethodDef* def) {
  PyRef function = check(PyCFunction_NewEx(def, nullptr, nullptr));
  PyRef name = str_attribute(function.get(), "__name__");
  // Setting the attribute takes the module's own reference, so the local one can be dropped on
  // return.
  module_add_named(module, name.get(), function.borrow());
}

void module_add_submodule(PyObject* module, PyObject* submodule) {
  // Fails by itself when the name is not a str, so str_attribute is not needed.
  PyRef name = check(PyModule_GetNameObject(submodule));
  module_add_named(module, name.get(), submodule);
}

void add_class(PyObject* module, PyClass& cls) {
  module_add(module, cls.description().class_name,
             PyBorrowed(reinterpret_cast<PyObject*>(cls.type_object())));
}

}  // namespace corvane::python
