// The test entries of subscript items as Python objects
// (python/tests/test_subscript_items.py): subscript_item(description) builds
// an item from a small Python description and converts it back;
// deep_subscript_tuple(n) converts n tuples nested in each other.
#include <Python.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_jagged_array.h"
#include "corvane_model/subscript_value.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/compiler/subscript_item_py.h"
#include "corvane_python/errors/entry_guard.h"

namespace corvane::python {
namespace {

using model::SubscriptValue;

[[noreturn]] void refuse(const char* message) {
  PyErr_SetString(PyExc_ValueError, message);
  throw PythonErrorSet{};
}

// Leaves Python's recursion check on every return path.
struct RecursionCheck {
  RecursionCheck() {
    if (Py_EnterRecursiveCall(" in a subscript description") != 0) throw PythonErrorSet{};
  }
  ~RecursionCheck() { Py_LeaveRecursiveCall(); }
  RecursionCheck(const RecursionCheck&) = delete;
  RecursionCheck& operator=(const RecursionCheck&) = delete;
};

SubscriptValue describe(PyObject* d);

// A list of nested lists: each list one level above its items.
model::DelayedJaggedArray<SubscriptValue> jagged_of(PyObject* d) {
  RecursionCheck guard;
  if (!PyList_Check(d)) return model::DelayedJaggedArray<SubscriptValue>::single(describe(d));
  std::vector<model::DelayedJaggedArray<SubscriptValue>> parts;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(d); ++i) parts.push_back(jagged_of(PyList_GET_ITEM(d, i)));
  auto stacked = model::DelayedJaggedArray<SubscriptValue>::from_sub_arrays(std::move(parts));
  if (!stacked.ok()) refuse("jagged parts of different levels");
  return std::move(stacked).value();
}

// A tensor of the row-major `data` with `shape`; each element computed
// appends its flat position to `log` when one is given.
SubscriptValue tensor_of(PyObject* d) {
  PyObject* shape = PyDict_GetItemString(d, "shape");
  PyObject* data = PyDict_GetItemString(d, "data");
  PyObject* log = PyDict_GetItemString(d, "log");
  if (shape == nullptr || data == nullptr || !PyList_Check(data)) refuse("a tensor needs a shape and a data list");
  model::ArrayDims dims;
  PyRef shape_items = check(PySequence_Fast(shape, "the shape must be a sequence"));
  for (Py_ssize_t k = 0; k < PySequence_Fast_GET_SIZE(shape_items.get()); ++k) {
    const unsigned long long n = PyLong_AsUnsignedLongLong(PySequence_Fast_GET_ITEM(shape_items.get(), k));
    if (PyErr_Occurred()) throw PythonErrorSet{};
    dims.push_back(n);
  }
  auto items = std::make_shared<std::vector<SubscriptValue>>();
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(data); ++i) items->push_back(describe(PyList_GET_ITEM(data, i)));
  PyRef log_ref = PyRef::new_ref(log);
  const model::ArrayDims strides_of = dims;
  return SubscriptValue::tensor(model::DelayedArray<SubscriptValue>::from_fn(
      dims, [items, log_ref, strides_of](model::IndexView index) -> SubscriptValue {
        std::uint64_t flat = 0;
        for (std::size_t k = 0; k < index.size(); ++k) flat = flat * strides_of[k] + index[k];
        if (log_ref) {
          PyRef n = check(PyLong_FromUnsignedLongLong(flat));
          check_status(PyList_Append(log_ref.get(), n.get()));
        }
        if (flat >= items->size()) throw InternalError("test tensor data too short");
        return (*items)[flat];
      }));
}

// bool, int, float, str, bytes (a text of those bytes, UTF-8 or not),
// tuple; {"shape": [...], "data": [...], "log": list} a tensor;
// {"jagged": nested lists} a jagged array.
SubscriptValue describe(PyObject* d) {
  RecursionCheck guard;
  if (PyBool_Check(d)) return SubscriptValue::boolean(d == Py_True);
  if (PyLong_Check(d)) {
    const long long n = PyLong_AsLongLong(d);
    if (n == -1 && PyErr_Occurred()) throw PythonErrorSet{};
    return SubscriptValue::constant(ast::Number(static_cast<std::int64_t>(n)));
  }
  if (PyFloat_Check(d)) return SubscriptValue::constant(ast::Number(PyFloat_AS_DOUBLE(d)));
  if (PyUnicode_Check(d)) {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(d, &size);
    if (text == nullptr) throw PythonErrorSet{};
    return SubscriptValue::string(std::string(text, static_cast<std::size_t>(size)));
  }
  if (PyBytes_Check(d)) {
    return SubscriptValue::string(std::string(PyBytes_AS_STRING(d), static_cast<std::size_t>(PyBytes_GET_SIZE(d))));
  }
  if (PyTuple_Check(d)) {
    std::vector<SubscriptValue> items;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(d); ++i) items.push_back(describe(PyTuple_GET_ITEM(d, i)));
    return SubscriptValue::tuple(std::move(items));
  }
  if (PyDict_Check(d)) {
    if (PyObject* jagged = PyDict_GetItemString(d, "jagged")) return SubscriptValue::jagged(jagged_of(jagged));
    return tensor_of(d);
  }
  refuse("unsupported subscript description");
}

PyObject* subscript_item(PyObject*, PyObject* arg) {
  return guard([&]() -> PyRef { return subscript_item_to_py(describe(arg)); });
}

PyObject* deep_subscript_tuple(PyObject*, PyObject* arg) {
  return guard([&]() -> PyRef {
    const Py_ssize_t n = PyLong_AsSsize_t(arg);
    if (n == -1 && PyErr_Occurred()) throw PythonErrorSet{};
    SubscriptValue v = SubscriptValue::constant(ast::Number(0));
    for (Py_ssize_t i = 0; i < n; ++i) {
      std::vector<SubscriptValue> one;
      one.push_back(std::move(v));
      v = SubscriptValue::tuple(std::move(one));
    }
    return subscript_item_to_py(std::move(v));
  });
}

PyMethodDef subscript_methods[] = {
    {"subscript_item", &subscript_item, METH_O, nullptr},
    {"deep_subscript_tuple", &deep_subscript_tuple, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Adds the entries above to the test module; -1 with an exception set on
// failure.
int add_subscript_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, subscript_methods); }

}  // namespace corvane::python
