// The test entries of the evaluation tool: eval_json(text) -> text, and the
// switch of the compiler's reference evaluation in this module
// (python/tests/test_eval_tool.py, test_eval_differential.py and
// test_compile_lambda_digests.py).
#include <Python.h>

#include <string>
#include <string_view>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/tests/testing_eval_tree.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"

namespace corvane::python {
namespace {

// eval_json(text): the result of the JSON operation tree as JSON text; a
// tree the tool cannot read raises ValueError.
PyObject* eval_json(PyObject*, PyObject* arg) {
  return guard([&]() -> PyRef {
    if (!PyUnicode_Check(arg)) {
      PyErr_SetString(PyExc_TypeError, "eval_json takes a str");
      throw PythonErrorSet{};
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(arg, &size);
    if (data == nullptr) throw PythonErrorSet{};
    std::string result;
    try {
      result = testing_eval::eval_json_text(std::string_view(data, static_cast<std::size_t>(size)));
    } catch (const testing_eval::ToolInputError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
      throw PythonErrorSet{};
    }
    return check(PyUnicode_FromStringAndSize(result.data(), static_cast<Py_ssize_t>(result.size())));
  });
}

// set_reference_evaluation(enabled) -> the previous setting: this module's
// own copy of the compiler's switch, which corvane._corvane's entry of the
// same name does not reach.
PyObject* set_reference_evaluation(PyObject*, PyObject* enabled) {
  return guard([&]() -> PyRef {
    const int on = check_status(PyObject_IsTrue(enabled));
    const bool was = compiler::reference_evaluation();
    compiler::set_reference_evaluation(on != 0);
    return PyRef::new_ref(PyBorrowed(was ? Py_True : Py_False));
  });
}

PyMethodDef eval_methods[] = {
    {"eval_json", &eval_json, METH_O, nullptr},
    {"set_reference_evaluation", &set_reference_evaluation, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Adds the entry above to the test module; -1 with an exception set on
// failure.
int add_eval_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, eval_methods); }

}  // namespace corvane::python
