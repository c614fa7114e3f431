// The definition and initialisation of the corvane._corvane module.
#include "corvane_python/module_init.h"

#include "corvane_python/entry_guard.h"
#include "corvane_python/module_registry.h"
#include "corvane_python/module_state.h"
#include "corvane_python/version.h"

namespace corvane::python {
namespace {

// Defines the module for multi-phase import: CPython creates the object from main_module, then
// runs this slot, which checks the interpreter before adding anything. Failures become -1, the
// slot's error result. The module's objects live in its ModuleState, which the collector visits
// and clears through the functions named in the definition.
int exec_main_module(PyObject* module) {
  return guard_or(-1, [&] {
    refuse_subinterpreter();
    init_main_module(module);
    return 0;
  });
}

// Adapts the clear function to the void signature of the free hook. Running after an earlier clear
// is harmless, as the slots are null by then.
void free_main_module(void* module) { clear_module_state(static_cast<PyObject*>(module)); }

PyModuleDef_Slot main_module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_main_module)},
    {0, nullptr},
};

PyModuleDef main_module = {
    PyModuleDef_HEAD_INIT,
    "_corvane",
    "",  // __doc__ is an empty string rather than None
    static_cast<Py_ssize_t>(sizeof(ModuleState)),
    nullptr,
    main_module_slots,
    &traverse_module_state,
    &clear_module_state,
    &free_main_module,
};

}  // namespace

PyModuleDef& main_module_def() { return main_module; }

void refuse_subinterpreter() {
  if (PyInterpreterState_Get() == PyInterpreterState_Main()) return;
  PyErr_SetString(PyExc_ImportError,
                  "corvane._corvane does not support sub-interpreters; import it from the main interpreter");
  throw PythonErrorSet{};
}

void init_main_module(PyObject* module) {
  PyRef version = check(PyUnicode_FromString(kVersion));
  module_add(module, "__version__", version.borrow());
}

}  // namespace corvane::python
