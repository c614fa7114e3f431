// The Python objects corvane._corvane creates once (classes, exception
// classes, the zelqa.v1 classes) and hands out afterwards.
//
// They live in one process-wide store rather than in a module object: the
// module is created once per process and refuses every interpreter but the
// one that first initialised it, so no second set of these objects can
// ever be needed. The accessors below all lead to that one store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"

namespace corvane::python {

enum class CachedObject : std::uint16_t {
#define CORVANE_CACHED_OBJECT(name) name,
#include "corvane_python/binding/cached_objects.def"
#undef CORVANE_CACHED_OBJECT
  Count
};

// A set of once-only slots, one per cached object. Every slot starts empty
// (a zero-filled store is valid) and, once filled, keeps its object for the
// life of the store; the process-wide store never releases its references,
// since the interpreter may already be gone when the process exits.
struct ModuleState {
  std::array<PyObject*, static_cast<std::size_t>(CachedObject::Count)> objects{};

  PyObject*& slot(CachedObject id) { return objects[static_cast<std::size_t>(id)]; }

  // The cached object `id`, created by `create` (returning PyRef, throwing
  // PythonErrorSet on failure) on first request; a failure leaves the slot
  // empty for the next request. `create` may run Python code that lets
  // another thread in; if that thread fills the slot first, its object is
  // kept and ours dropped, so every caller sees one object. Nobody waits
  // here for another thread, so a `create` that imports cannot deadlock
  // against an import lock held by a waiting thread. Needs the interpreter
  // lock.
  template <class F>
  PyBorrowed get_or_create(CachedObject id, F&& create) {
    if (slot(id) != nullptr) return slot(id);
    PyRef created = std::forward<F>(create)();
    if (slot(id) == nullptr) slot(id) = created.release();
    return slot(id);
  }
};

// The process-wide store.
ModuleState& module_state();

// The process-wide store, for code that has the module object at hand (it
// is not needed to find the store; module functions are not bound to the
// module and receive no module object).
ModuleState& module_state(PyObject* module);

// The process-wide store, for methods and slots of the module's classes.
ModuleState& module_state_of_type(PyTypeObject* type);

// A new reference to the corvane._corvane module object; InternalError
// when the module has not been initialised (successfully) yet.
PyRef imported_main_module();

// The module object once an initialisation has succeeded (borrowed; it
// lives for the rest of the process), null before. Defined beside the
// module's initialisation, which sets it.
PyObject* initialised_main_module();

}  // namespace corvane::python
