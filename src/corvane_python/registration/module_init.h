// Initialisation of corvane._corvane. The module is single-phase: it is
// created once per process, on the first import, and every later import
// (also after it was removed from sys.modules) gets the same module object.
#pragma once

#include "corvane_python/binding/py_class.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// The body of PyInit__corvane: a new reference to the module, creating and
// filling it on the first call; null with a Python exception set on
// failure (faults become the internal-error RuntimeError). A failed
// initialisation leaves nothing behind, so the next import starts over on
// a new module object.
PyObject* init_corvane_module() noexcept;

// Fills a new corvane._corvane module object, in the fixed registration
// order; throws PythonErrorSet (or a C++ exception, which the entry point's
// guard translates) at the first step that fails.
void module_init(PyObject* module);

// What only the module itself carries, not the test module that links this
// library too: the parts that hand instance-format messages over, whose
// generated descriptors may be registered once per process. The entry
// point (module/module.cpp) sets it before the first initialisation.
// module_init runs `add_classes` where those classes stand among the
// module's classes (after Namespace), and `add_functions` last. Either may
// be null.
struct ModuleExtension {
  void (*add_classes)(PyObject* module) = nullptr;
  void (*add_functions)(PyObject* module) = nullptr;
};
void set_module_extension(ModuleExtension extension) noexcept;

// Records the calling interpreter as the module's interpreter on the first
// call, and raises ImportError when a different interpreter was recorded:
// the module keeps process-wide native state (interned symbols and spans,
// once-only values, cached Python objects, worker threads) that another
// interpreter must not share. The interpreter stays recorded even when the
// initialisation after this check fails.
void refuse_subinterpreter();

}  // namespace corvane::python
