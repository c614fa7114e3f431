// Access to the state of corvane._corvane module objects.
#include "corvane_python/module_state.h"

#include "support/internal_error.h"

namespace corvane::python {

// Finds the ModuleState from a module, from a type or through sys.modules, and lets the garbage
// collector walk and empty it. Lookups compare the module's definition by address before the state
// is cast, so a foreign module's memory is never read as ModuleState.
ModuleState& module_state(PyObject* module) {
  if (PyModule_GetDef(module) != &main_module_def()) {
    // PyModule_GetDef sets a TypeError for a non-module; it is dropped because InternalError
    // reports the failure instead.
    PyErr_Clear();
    throw InternalError("module state requested from an object that is not the corvane._corvane module");
  }
  void* state = PyModule_GetState(module);
  if (state == nullptr) throw InternalError("the corvane._corvane module has no state");
  return *static_cast<ModuleState*>(state);
}

ModuleState& module_state_of_type(PyTypeObject* type) {
  // Borrowed reference to the module that defines the type (or a base).
  PyObject* module = PyType_GetModuleByDef(type, &main_module_def());
  if (module == nullptr) throw PythonErrorSet{};
  return module_state(module);
}

PyRef imported_main_module() {
  PyRef name = check(PyUnicode_FromString("corvane._corvane"));
  PyRef module = PyRef::steal(PyImport_GetModule(name.get()));
  if (!module || PyModule_GetDef(module.get()) != &main_module_def()) {
    PyErr_Clear();
    throw InternalError("corvane._corvane is not among the imported modules");
  }
  return module;
}

int traverse_module_state(PyObject* module, visitproc visit, void* arg) {
  auto* state = static_cast<ModuleState*>(PyModule_GetState(module));
  // The collector can call this before the state is allocated.
  if (state == nullptr) return 0;
  for (PyObject* object : state->objects) Py_VISIT(object);
  return 0;
}

int clear_module_state(PyObject* module) {
  auto* state = static_cast<ModuleState*>(PyModule_GetState(module));
  if (state == nullptr) return 0;
  // Iterates by reference so that Py_CLEAR nulls the slot itself, not a copy.
  for (PyObject*& object : state->objects) Py_CLEAR(object);
  return 0;
}

}  // namespace corvane::python
