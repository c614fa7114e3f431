// Creation of the module's own exception classes.
#include "corvane_python/errors/exception_classes.h"

#include <string>

#include "corvane_python/binding/module_state.h"
#include "corvane_python/binding/python_error.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Maps each exception class to its cache slot and names, and creates the class object when it is
// first asked for. Both public functions go through record_of, so the names in Python and in C++
// come from one place. Creation runs inside the module state's get_or_create, which keeps the
// object under its slot.
struct ClassRecord {
  CachedObject slot;
  const char* qualified_name;
  std::string_view name;
};

// The switch has no default; a value outside the enumerators, possible through a cast, reaches the
// throw at the end.
ClassRecord record_of(ExceptionClass which) {
  switch (which) {
    case ExceptionClass::ModelingError:
      return {CachedObject::ModelingErrorClass, "corvane._corvane.ModelingError", "ModelingError"};
    case ExceptionClass::TypeError:
      return {CachedObject::TypeErrorClass, "corvane._corvane.TypeError", "TypeError"};
    case ExceptionClass::CompileError:
      return {CachedObject::CompileErrorClass, "corvane._corvane.CompileError", "CompileError"};
    case ExceptionClass::ProtobufError:
      return {CachedObject::ProtobufErrorClass, "corvane._corvane.ProtobufError", "ProtobufError"};
  }
  throw InternalError("unknown exception class");
}

// The pending Python error's text, consumed; empty when there is none or it
// cannot be read.
std::string take_error_text() {
  PendingError pending = PendingError::fetch();
  PyRef value = pending.value();
  if (!value) return {};
  // str() runs Python code and can fail itself; that second error is cleared so that none is left
  // pending.
  PyRef text = PyRef::steal(PyObject_Str(value.get()));
  if (!text) {
    PyErr_Clear();
    return {};
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text.get(), &size);
  if (data == nullptr) {
    PyErr_Clear();
    return {};
  }
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

PyBorrowed exception_class(ExceptionClass which) {
  ClassRecord record = record_of(which);
  return module_state().get_or_create(record.slot, [&]() -> PyRef {
    PyObject* created = PyErr_NewExceptionWithDoc(record.qualified_name, "", PyExc_Exception, nullptr);
    if (created == nullptr) {
      std::string cause = take_error_text();
      // Python's error is consumed and its text appended after a space, so the failure travels as
      // a C++ InternalError instead of a pending exception.
      throw InternalError("Failed to initialize new exception type." + (cause.empty() ? "" : " " + cause));
    }
    return PyRef::steal(created);
  });
}

std::string_view exception_class_name(ExceptionClass which) { return record_of(which).name; }

}  // namespace corvane::python
