// The test entries of compilation (python/tests/test_compile_function.py,
// test_compile_errors.py): compile_function(problem, instance_data,
// expr=None), and the raising of the compiler tables' errors. This
// module links its own copy of the binding layer, whose classes are not the
// main module's, so a corvane.Problem can only be read by the main module:
// the call is handed to corvane._corvane._compile_function as it came.
#include <Python.h>

#include <string>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"

namespace corvane::python {
namespace {

PyObject* compile_function(PyObject*, PyObject* args, PyObject* kwargs) {
  return guard([&]() -> PyRef {
    PyRef module = check(PyImport_ImportModule("corvane._corvane"));
    PyRef target = check(PyObject_GetAttrString(module.get(), "_compile_function"));
    return check(PyObject_Call(target.get(), args, kwargs));
  });
}

// raise_unknown_name(table, name): raises the unknown-name error of the
// compiler's decision-variable table ("dvar") or constraint table
// ("constraint") for `name`, as the compiler's entries raise them.
PyObject* raise_unknown_name(PyObject*, PyObject* args) {
  return guard([&]() -> PyRef {
    const char* table = nullptr;
    const char* name = nullptr;
    if (!PyArg_ParseTuple(args, "ss:raise_unknown_name", &table, &name)) throw PythonErrorSet{};
    if (std::string(table) == "dvar") {
      raise_with_traceback(compiler::DVarNamespaceError::unknown_name(name));
    } else {
      raise_with_traceback(compiler::ConstraintNamespaceError::unknown_name(name));
    }
    throw PythonErrorSet{};
  });
}

// detection_fault(step, text) / detection_fault(None): while set, the named
// step ("declarations", "model_analysis", "register_constraint",
// "type_facts", "schedule", "print") of every detection run of the
// extension module fails as if the engine had answered `text`. The runs
// are the extension module's, so the call goes to its
// _set_detection_fault.
PyObject* detection_fault(PyObject*, PyObject* args) {
  return guard([&]() -> PyRef {
    PyRef module = check(PyImport_ImportModule("corvane._corvane"));
    PyRef target = check(PyObject_GetAttrString(module.get(), "_set_detection_fault"));
    return check(PyObject_Call(target.get(), args, nullptr));
  });
}

// detection_trace(problem, constraint_detection=None, tables=(), seed=0):
// one detection run of the extension module with the settings a
// compilation would use and every nonce drawn from `seed`, as a dict:
// "commands" (what the engine received, in order, as it prints them,
// declarations included: the traced run declares its own instance),
// "rule_sets" (each rule set's rule names), "tables" (each asked table's
// rows after the read-back, as print-function prints them) and "report"
// (the run report's JSON); None when the settings run no detection. The
// call goes to the extension module's _detection_trace.
PyObject* detection_trace(PyObject*, PyObject* args, PyObject* kwargs) {
  return guard([&]() -> PyRef {
    PyRef module = check(PyImport_ImportModule("corvane._corvane"));
    PyRef target = check(PyObject_GetAttrString(module.get(), "_detection_trace"));
    return check(PyObject_Call(target.get(), args, kwargs));
  });
}

PyMethodDef compile_methods[] = {
    {"detection_fault", &detection_fault, METH_VARARGS, nullptr},
    {"detection_trace", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&detection_trace)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {"compile_function", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&compile_function)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {"raise_unknown_name", &raise_unknown_name, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Adds the entries above to the test module; -1 with an exception set on
// failure.
int add_compile_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, compile_methods); }

}  // namespace corvane::python
