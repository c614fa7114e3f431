// corvane.DesugaredProblemBuilder.
#include "corvane_python/decorator/desugared_problem_builder_class.h"

#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/python_layer_error.h"

namespace corvane::python {
namespace {

// Any arguments at all give the same error: `f(problem)` is the call users
// make, and the error is written for it.
PyObject* builder_call(PyObject* self, PyObject*, PyObject*) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    const std::string& name = extract_ref<std::string>(desugared_problem_builder_class(), self, holder);
    const TemplateField fields[] = {{"name", name}};
    raise_python_layer_error(PythonLayerError::DesugaredFunctionCalled, fields);
  });
}

PyType_Slot slots[] = {{Py_tp_call, reinterpret_cast<void*>(&builder_call)}, {0, nullptr}};

}  // namespace

PyClass& desugared_problem_builder_class() {
  static PyClass cls([] {
    ClassDescription d = describe<std::string>("corvane.DesugaredProblemBuilder", "DesugaredProblemBuilder", nullptr,
                                               Borrow::Tracked);
    d.fixed = MethodBlock{nullptr, nullptr, slots};
    return d;
  }());
  return cls;
}

PyRef desugared_problem_builder_object(std::string function_name) {
  return into_pyobject(desugared_problem_builder_class(), std::move(function_name));
}

}  // namespace corvane::python
