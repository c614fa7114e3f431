// The engine switch of the extension module.
#include "corvane_python/module/engine_switch.h"

#include "corvane_latex/engine/latex_engine_simplifier.h"
#include "corvane_sarvik/kept_egraphs.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"

namespace corvane::python {
namespace {

// Calls run under the interpreter lock, so the switch never changes under
// a rendering.
PyObject* set_latex_engine_entry(PyObject*, PyObject* enabled) {
  return guard([&]() -> PyRef {
    // PyObject_IsTrue accepts any object, so 0 or an empty list switches the engine off. It
    // returns -1 when the truth test raises, and check_status has to stop there: -1 is not 0 and
    // would otherwise install the engine.
    const int on = check_status(PyObject_IsTrue(enabled));
    // Installing hands back the simplifier that was in place, so the swap and the reading of the
    // old setting are one call. Null selects declining.
    const sarvik_ast::EgraphSimplifier* previous =
        sarvik_ast::install_egraph_simplifier(on != 0 ? &latex_engine::latex_engine_simplifier() : nullptr);
    // Compared by address: a null or different previous simplifier is reported as False.
    const bool was = previous == &latex_engine::latex_engine_simplifier();
    return PyRef::new_ref(PyBorrowed(was ? Py_True : Py_False));
  });
}

PyMethodDef set_latex_engine_def = {"_set_latex_engine", &set_latex_engine_entry, METH_O,
                                    "_set_latex_engine(enabled)\n--\n\n"
                                    "Runs the engine's simplifications (True) or declines them all (False); returns "
                                    "the previous setting."};

// _latex_engine_counts(): (instances declared, runs) of the kept engine
// instances so far, for the benchmarks.
PyObject* latex_engine_counts_entry(PyObject*, PyObject*) {
  return guard([&]() -> PyRef {
    // Each "n" reads a Py_ssize_t from the variable arguments, where nothing converts the type, so
    // the casts must match the format.
    return check(Py_BuildValue("(nn)", static_cast<Py_ssize_t>(sarvik_conversion::kept_egraphs_declared()),
                               static_cast<Py_ssize_t>(sarvik_conversion::kept_egraph_leases())));
  });
}

PyMethodDef latex_engine_counts_def = {"_latex_engine_counts", &latex_engine_counts_entry, METH_NOARGS,
                                       "_latex_engine_counts()\n--\n\n"
                                       "The kept engine instances declared, and the runs on them, so far."};

}  // namespace

void add_engine_switch(PyObject* module) {
  for (PyMethodDef* def : {&set_latex_engine_def, &latex_engine_counts_def}) {
    // Both entries ignore self, so null is passed for it. The definitions are static because the
    // function object keeps a pointer to its own.
    PyRef function = check(PyCFunction_New(def, nullptr));
    check_status(PyObject_SetAttrString(module, def->ml_name, function.get()));
  }
}

}  // namespace corvane::python
