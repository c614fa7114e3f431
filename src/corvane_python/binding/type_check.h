// Class checks on Python objects and the TypeError of a wrong class:
//   "'NoneType' object cannot be cast as 'Problem'"
#pragma once

#include <initializer_list>
#include <string>

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// The __qualname__ of `type`, or "<failed to extract type name>" when it
// cannot be read (the failure is discarded).
std::string type_qualname(PyTypeObject* type);

// True when `object` is an instance of `type` or of a subclass of it.
inline bool is_instance_of(PyObject* object, PyTypeObject* type) { return PyObject_TypeCheck(object, type) != 0; }

// Sets the wrong-class TypeError for `object` against the accepted classes
// (their qualified names joined with " | ") and throws PythonErrorSet.
[[noreturn]] void raise_type_mismatch(PyObject* object, std::initializer_list<PyTypeObject*> accepted);

// `object` itself when it passes the class check of `type`; otherwise the
// wrong-class TypeError. No reference is taken.
inline PyObject* downcast(PyObject* object, PyTypeObject* type) {
  if (!is_instance_of(object, type)) raise_type_mismatch(object, {type});
  return object;
}

}  // namespace corvane::python
