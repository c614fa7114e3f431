// The test entry of the numeric buffer bridge (python/tests/
// test_numeric_bridge.py and bench/numeric_bridge_bench.py).
#include <Python.h>

#include "corvane_model/numeric_storage.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/numeric_bridge.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

PyRef number_object(const model::ElementValue& e) {
  const auto* number = std::get_if<ast::Number>(&e.v);
  if (number == nullptr) throw InternalError("numeric storage gave an element that is not a number");
  const ast::Number& n = *number;
  if (n.is_integer()) return check(PyLong_FromLongLong(std::get<std::int64_t>(n.value())));
  return check(PyFloat_FromDouble(std::get<double>(n.value())));
}

// numeric_bridge_read(obj, shape_only=False): None when the bridge
// declines; otherwise (shape, elements), the elements read back through a
// delayed array over the storage in row-major order, or (shape, None).
PyObject* numeric_bridge_read(PyObject*, PyObject* args) {
  return guard([&]() -> PyRef {
    PyObject* object = nullptr;
    int shape_only = 0;
    if (!PyArg_ParseTuple(args, "O|p:numeric_bridge_read", &object, &shape_only)) throw PythonErrorSet{};
    auto storage = numeric_storage_from_buffer(object);
    if (!storage) return PyRef::new_ref(PyBorrowed(Py_None));
    auto array = model::from_owned_array(std::move(*storage));
    PyRef shape = check(PyTuple_New(static_cast<Py_ssize_t>(array.ndim())));
    for (std::size_t k = 0; k < array.ndim(); ++k)
      PyTuple_SET_ITEM(shape.get(), static_cast<Py_ssize_t>(k),
                       check(PyLong_FromUnsignedLongLong(array.shape()[k])).release());
    if (shape_only) return check(Py_BuildValue("(OO)", shape.get(), Py_None));
    PyRef elements = check(PyList_New(0));
    array.for_each(
        [&](model::ElementValue&& e) { check_status(PyList_Append(elements.get(), number_object(e).get())); });
    return check(Py_BuildValue("(OO)", shape.get(), elements.get()));
  });
}

// numeric_bridge_sum(obj): None when the bridge declines; otherwise the
// sum of every element read once through the delayed array, as a float
// (the benchmark's read pass, with no Python object per element).
PyObject* numeric_bridge_sum(PyObject*, PyObject* object) {
  return guard([&]() -> PyRef {
    auto storage = numeric_storage_from_buffer(object);
    if (!storage) return PyRef::new_ref(PyBorrowed(Py_None));
    double sum = 0;
    model::from_owned_array(std::move(*storage)).for_each([&](model::ElementValue&& e) {
      sum += std::get<ast::Number>(e.v).as_double();
    });
    return check(PyFloat_FromDouble(sum));
  });
}

PyMethodDef numeric_methods[] = {
    {"numeric_bridge_read", &numeric_bridge_read, METH_VARARGS, nullptr},
    {"numeric_bridge_sum", &numeric_bridge_sum, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Adds the entry above to the test module; -1 with an exception set on
// failure.
int add_numeric_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, numeric_methods); }

}  // namespace corvane::python
