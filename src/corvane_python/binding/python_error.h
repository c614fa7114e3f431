// PythonErrorSet: the C++ signal that a Python exception is pending.
//
// Inside the binding layer a failed CPython call leaves its exception in the
// thread state; code that cannot return the failure directly throws
// PythonErrorSet, and the entry guard (entry_guard.h) returns the error
// indicator to CPython with the pending exception untouched. It is not a
// std::exception on purpose: nothing may mistake it for an internal fault.
#pragma once

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

struct PythonErrorSet {};

// Throws PythonErrorSet when p is null; otherwise owns the new reference.
inline PyRef check(PyObject* p) {
  if (p == nullptr) throw PythonErrorSet{};
  return PyRef::steal(p);
}

// Throws PythonErrorSet when a CPython status call returned -1.
inline int check_status(int status) {
  if (status < 0) throw PythonErrorSet{};
  return status;
}

// A pending exception taken out of the thread state and kept for later;
// restore() puts it back. Used where a failure must be discarded or chained.
class PendingError {
 public:
  static PendingError fetch() {
    PendingError e;
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    e.type_ = PyRef::steal(type);
    e.value_ = PyRef::steal(value);
    e.traceback_ = PyRef::steal(traceback);
    return e;
  }
  explicit operator bool() const { return static_cast<bool>(type_); }
  // The exception instance (normalised on demand).
  PyRef value() {
    if (!type_) return nullptr;
    PyObject *type = type_.release(), *value = value_.release(), *traceback = traceback_.release();
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr && traceback != nullptr) PyException_SetTraceback(value, traceback);
    type_ = PyRef::steal(type);
    value_ = PyRef::steal(value);
    traceback_ = PyRef::steal(traceback);
    return value_;
  }
  void restore() { PyErr_Restore(type_.release(), value_.release(), traceback_.release()); }

 private:
  PyRef type_, value_, traceback_;
};

}  // namespace corvane::python
