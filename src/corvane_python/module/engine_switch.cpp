// The engine switch of the extension module.
#include "corvane_python/module/engine_switch.h"

#include "corvane_latex/engine/latex_engine_simplifier.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"

namespace corvane::python {
namespace {

// Calls run under the interpreter lock, so the switch never changes under
// a rendering.
PyObject* set_latex_engine_entry(PyObject*, PyObject* enabled) {
  return guard([&]() -> PyRef {
    const int on = check_status(PyObject_IsTrue(enabled));
    const sarvik_ast::EgraphSimplifier* previous =
        sarvik_ast::install_egraph_simplifier(on != 0 ? &latex_engine::latex_engine_simplifier() : nullptr);
    const bool was = previous == &latex_engine::latex_engine_simplifier();
    return PyRef::new_ref(PyBorrowed(was ? Py_True : Py_False));
  });
}

PyMethodDef set_latex_engine_def = {"_set_latex_engine", &set_latex_engine_entry, METH_O,
                                    "_set_latex_engine(enabled)\n--\n\n"
                                    "Runs the engine's simplifications (True) or declines them all (False); returns "
                                    "the previous setting."};

}  // namespace

void add_engine_switch(PyObject* module) {
  PyRef function = check(PyCFunction_New(&set_latex_engine_def, nullptr));
  check_status(PyObject_SetAttrString(module, set_latex_engine_def.ml_name, function.get()));
}

}  // namespace corvane::python
