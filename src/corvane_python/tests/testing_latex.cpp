// The test entry of LaTeX rendering (python/tests/test_repr_latex.py):
// set_latex_engine(enabled) runs the renderers' simplifications on the
// engine or declines them all, returning the previous setting. The
// simplifier lives in the main module, so the call is handed to
// corvane._corvane._set_latex_engine as it came.
#include <Python.h>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"

namespace corvane::python {
namespace {

PyObject* set_latex_engine(PyObject*, PyObject* enabled) {
  return guard([&]() -> PyRef {
    PyRef module = check(PyImport_ImportModule("corvane._corvane"));
    PyRef target = check(PyObject_GetAttrString(module.get(), "_set_latex_engine"));
    return check(PyObject_CallOneArg(target.get(), enabled));
  });
}

PyMethodDef latex_methods[] = {
    {"set_latex_engine", &set_latex_engine, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

int add_latex_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, latex_methods); }

}  // namespace corvane::python
