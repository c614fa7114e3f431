// The entry guard: every C entry point of the module (functions, methods,
// slots, getters, module initialisation) runs its body through one of these
// wrappers, so that no C++ exception ever crosses into CPython.
//
// Outcome of a body, as Python sees it:
//   - a normal return: the value, unchanged;
//   - PythonErrorSet: the pending Python exception, untouched;
//   - std::bad_alloc: MemoryError;
//   - corvane::InternalError, any other std::exception, anything else:
//     the coded internal error E-IE0100, a RuntimeError "error[E-IE0100]
//     Internal error: <what>." with a request to report it and the hint
//     line (raise_error.h).
// A Python exception that was pending when a C++ exception struck becomes
// the __context__ of the exception raised for it, so nothing is lost.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"

namespace corvane::python {

// Turns the C++ exception being handled into a pending Python exception.
// Call only from inside a catch block. Never throws.
void translate_current_exception() noexcept;

// Raises the coded internal error of a fault (the pending Python exception,
// if any, becomes its context).
void set_internal_error(std::string_view what) noexcept;

// Sets `type(message)` as the pending exception; an exception that was
// already pending becomes its __context__.
void set_error_chained(PyObject* type, std::string_view message) noexcept;

namespace detail {
inline PyObject* into_result(PyRef r) { return r.release(); }
inline PyObject* into_result(PyObject* r) { return r; }
void set_missing_error() noexcept;
}  // namespace detail

// For bodies that produce an object (PyRef or a new PyObject* reference):
// returns it, or nullptr with a Python exception set. A body that returns
// null without setting an exception gets a SystemError instead of leaving
// CPython with an error return and no error.
template <class F>
PyObject* guard(F&& body) noexcept {
  try {
    PyObject* result = detail::into_result(std::forward<F>(body)());
    if (result == nullptr) detail::set_missing_error();
    return result;
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}

// For bodies of slots that report failure by a sentinel value (-1 for
// status, length and hash slots): returns the body's value, or
// `error_value` with a Python exception set.
template <class R, class F>
R guard_or(R error_value, F&& body) noexcept {
  try {
    return static_cast<R>(std::forward<F>(body)());
  } catch (...) {
    translate_current_exception();
    return error_value;
  }
}

// For bodies that cannot report failure to their caller (tp_dealloc,
// tp_finalize): a failure is reported as unraisable on `context`.
template <class F>
void guard_unraisable(PyObject* context, F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
    translate_current_exception();
    PyErr_WriteUnraisable(context);
  }
}

}  // namespace corvane::python
