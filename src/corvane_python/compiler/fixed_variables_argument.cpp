// Reading `fixed_variables`: names to numbers or to numbers by subscript.
#include "corvane_python/compiler/fixed_variables_argument.h"

#include <string>
#include <utility>
#include <vector>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/binding/type_name.h"
#include "corvane_python/errors/python_layer_error.h"
#include "support/symbol.h"

namespace corvane::python {
namespace {

[[noreturn]] void raise_naming_type(PythonLayerError variant, PyObject* object) {
  const TemplateField fields[] = {{"type_name", type_name(object)}};
  raise_python_layer_error(variant, fields);
}

std::string utf8_of(PyObject* text) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text, &size);
  if (data == nullptr) throw PythonErrorSet{};
  return std::string(data, static_cast<std::size_t>(size));
}

// The float the interpreter makes of the object; nothing (and no error
// left pending) when it refuses with a TypeError, as it does for objects
// that are no numbers. Any other failure (a __float__ that raises) is the
// user's own and is passed on.
std::optional<double> as_float(PyObject* object) {
  double value = 0;
  if (extract_real(object, value)) return value;
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PythonErrorSet{};
  PyErr_Clear();
  return std::nullopt;
}

// A key of a fixing dictionary as a subscript.
compiler::Subscript subscript_of_key(PyObject* key) {
  if (PyTuple_Check(key)) {
    const Py_ssize_t n = PyTuple_GET_SIZE(key);
    std::vector<compiler::SubscriptElement> elements;
    elements.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) elements.push_back(extract_key_element(PyTuple_GET_ITEM(key, i)));
    return compiler::Subscript(std::move(elements));
  }
  if (!PyUnicode_Check(key) && !PyIndex_Check(key)) {
    raise_naming_type(PythonLayerError::FixedVariableInvalidKey, key);
  }
  return compiler::Subscript({extract_key_element(key)});
}

// The entries of a dict, taken as they are now: code the reading runs
// (__index__, __float__) cannot change what is read.
PyRef dict_items(PyObject* dict) { return check(PyDict_Items(dict)); }

}  // namespace

compiler::SubscriptElement extract_key_element(PyObject* object) {
  if (PyUnicode_Check(object)) return compiler::SubscriptElement::string(utf8_of(object));
  if (!PyIndex_Check(object)) raise_naming_type(PythonLayerError::InvalidDictKeyValue, object);
  PyRef index = check(PyNumber_Index(object));
  const long long value = PyLong_AsLongLong(index.get());
  if (value == -1 && PyErr_Occurred()) throw PythonErrorSet{};
  return compiler::SubscriptElement::integer(value);
}

compiler::FixedValue extract_fixed_value(PyObject* object) {
  if (std::optional<double> scalar = as_float(object)) return compiler::FixedValue::scalar(*scalar);
  if (!PyDict_Check(object)) raise_naming_type(PythonLayerError::FixedVariableInvalidValue, object);
  PyRef items = dict_items(object);
  const Py_ssize_t n = PyList_GET_SIZE(items.get());
  compiler::FixedValueMap values;
  values.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    PyObject* value = PyTuple_GET_ITEM(pair, 1);
    std::optional<double> number = as_float(value);
    if (!number) raise_naming_type(PythonLayerError::FixedVariableValueNotNumeric, value);
    values.insert_or_assign(subscript_of_key(PyTuple_GET_ITEM(pair, 0)), *number);
  }
  return compiler::FixedValue::dict(std::move(values));
}

compiler::FixedVariables collect_fixed_variables(PyObject* mapping) {
  compiler::FixedVariables fixed;
  if (mapping == nullptr || mapping == Py_None) return fixed;
  if (!PyDict_Check(mapping)) {
    PyErr_Format(PyExc_TypeError, "'%.200s' object cannot be converted to 'PyDict'", Py_TYPE(mapping)->tp_name);
    throw PythonErrorSet{};
  }
  PyRef items = dict_items(mapping);
  const Py_ssize_t n = PyList_GET_SIZE(items.get());
  fixed.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    PyObject* name = PyTuple_GET_ITEM(pair, 0);
    if (!PyUnicode_Check(name)) {
      PyErr_Format(PyExc_TypeError, "'%.200s' object cannot be converted to 'PyString'", Py_TYPE(name)->tp_name);
      throw PythonErrorSet{};
    }
    const Symbol symbol = Symbol::intern(utf8_of(name));
    compiler::FixedValue value = extract_fixed_value(PyTuple_GET_ITEM(pair, 1));
    fixed.insert_or_assign(symbol, std::move(value));
  }
  return fixed;
}

}  // namespace corvane::python
