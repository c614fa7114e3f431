// Translation of C++ exceptions into Python exceptions at the boundary.
#include "corvane_python/errors/entry_guard.h"

#include <exception>
#include <new>
#include <utility>

#include "corvane_python/errors/raise_error.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Last resort when even building the exception failed (out of memory while
// formatting the message): some exception must be pending on return.
void ensure_some_error() noexcept {
  if (!PyErr_Occurred()) PyErr_NoMemory();
}

// Makes `earlier` (an exception that was pending before the current one was
// set) the __context__ of the current one.
void attach_context(PendingError earlier) noexcept {
  if (!earlier) return;
  PendingError now = PendingError::fetch();
  PyRef now_value = now.value();
  PyRef earlier_value = earlier.value();
  if (now_value && earlier_value) PyException_SetContext(now_value.get(), earlier_value.release());
  now.restore();
}

}  // namespace

void set_error_chained(PyObject* type, std::string_view message) noexcept {
  PendingError earlier = PendingError::fetch();
  // Fault texts come from C++ and may hold any bytes; undecodable ones are
  // replaced rather than failing the raise.
  PyRef text = PyRef::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (!text) {
    ensure_some_error();
    return;
  }
  PyErr_SetObject(type, text.get());
  attach_context(std::move(earlier));
}

void set_internal_error(std::string_view what) noexcept {
  raise_internal_error(what);
  ensure_some_error();
}

void translate_current_exception() noexcept {
  try {
    throw;
  } catch (const PythonErrorSet&) {
    detail::set_missing_error();
  } catch (const std::bad_alloc&) {
    PendingError earlier = PendingError::fetch();
    PyErr_NoMemory();
    attach_context(std::move(earlier));
  } catch (const corvane::InternalError& e) {
    set_internal_error(e.what());
  } catch (const std::exception& e) {
    set_internal_error(e.what());
  } catch (...) {
    set_internal_error("an unknown C++ exception reached the Python boundary");
  }
}

namespace detail {

void set_missing_error() noexcept {
  if (PyErr_Occurred()) return;
  PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
}

}  // namespace detail
}  // namespace corvane::python
