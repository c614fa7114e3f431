// The per-module state of corvane._corvane: the Python objects the module
// creates once (classes, exception classes) and hands out afterwards.
//
// The state belongs to one module object. Code reaches it from the module
// (module functions), from one of the module's types (methods and slots),
// or, where neither is at hand, through the module registered in
// sys.modules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "corvane_python/py_ref.h"
#include "corvane_python/python_error.h"

namespace corvane::python {

enum class CachedObject : std::uint16_t {
#define CORVANE_CACHED_OBJECT(name) name,
#include "corvane_python/cached_objects.def"
#undef CORVANE_CACHED_OBJECT
  Count
};

// Zero bytes are a valid empty state: CPython allocates it zero-filled.
struct ModuleState {
  std::array<PyObject*, static_cast<std::size_t>(CachedObject::Count)> objects{};

  PyObject*& slot(CachedObject id) { return objects[static_cast<std::size_t>(id)]; }

  // The cached object `id`, created by `create` (returning PyRef, throwing
  // PythonErrorSet on failure) on first request. `create` may run Python
  // code that lets another thread in; if that thread fills the slot first,
  // its object is kept and ours dropped, so every caller sees one object.
  template <class F>
  PyBorrowed get_or_create(CachedObject id, F&& create) {
    if (slot(id) != nullptr) return slot(id);
    PyRef created = std::forward<F>(create)();
    if (slot(id) == nullptr) slot(id) = created.release();
    return slot(id);
  }
};

// The definition of corvane._corvane (multi-phase initialisation).
PyModuleDef& main_module_def();

// The state of `module`, which must be a corvane._corvane module object
// (InternalError otherwise).
ModuleState& module_state(PyObject* module);

// The state of the module that created `type` (a type of this module or a
// subclass of one); throws PythonErrorSet with TypeError otherwise.
ModuleState& module_state_of_type(PyTypeObject* type);

// The corvane._corvane module registered in sys.modules, for code that has
// neither the module nor one of its types at hand.
PyRef imported_main_module();

// Traverse and clear functions of the module definition.
int traverse_module_state(PyObject* module, visitproc visit, void* arg);
int clear_module_state(PyObject* module);

}  // namespace corvane::python
