// The process-wide store of cached Python objects.
#include "corvane_python/binding/module_state.h"

#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Constant-initialised and trivially destructible: usable before any
// dynamic initialisation and never decrefs anything at exit.
constinit ModuleState process_store{};

}  // namespace

ModuleState& module_state() { return process_store; }

ModuleState& module_state(PyObject*) { return process_store; }

ModuleState& module_state_of_type(PyTypeObject*) { return process_store; }

PyRef imported_main_module() {
  PyObject* module = initialised_main_module();
  if (module == nullptr) throw InternalError("corvane._corvane has not been initialised");
  return PyRef::new_ref(module);
}

}  // namespace corvane::python
