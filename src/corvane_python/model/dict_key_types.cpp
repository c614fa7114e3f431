// Reading declared dictionary keys from Python.
#include "corvane_python/model/dict_key_types.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/expressions/annotations.h"
#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/expression_like.h"

namespace corvane::python {
namespace {

using model::KeyElementArgument;
namespace ka = model::key_argument;

// A key range bound: an integer by the index conversion within the range
// of the integer literal that will bound the keys. Nothing (no pending
// error) otherwise.
std::optional<std::uint64_t> natural_bound(PyObject* object) {
  // Accepts int and any object with __index__, so True reads as 1, while a float fails. Failure
  // only means that the object is not this form of key, so the error is cleared for the next
  // attempt.
  PyRef index = PyRef::steal(PyNumber_Index(object));
  if (!index) {
    PyErr_Clear();
    return std::nullopt;
  }
  const unsigned long long n = PyLong_AsUnsignedLongLong(index.get());
  // The value -1 converted to unsigned is also the largest valid result, so only the pending error
  // tells failure apart. Negative integers and those beyond 64 bits end here.
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    return std::nullopt;
  }
  // The bound must later fit a signed 64-bit literal: 9223372036854775807 is accepted and
  // 9223372036854775808 is not.
  if (n > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}

// The texts of a sequence (not a str) of str items; nothing (no pending
// error) when it is no such sequence.
std::optional<std::vector<std::string>> literal_texts(PyObject* object) {
  // A str is itself a sequence of one-character strings, so without this test "ab" would be read
  // as the two texts "a" and "b". Sets are turned away as well, since they are not sequences.
  if (PyUnicode_Check(object) || !PySequence_Check(object)) return std::nullopt;
  PyRef iterator = PyRef::steal(PyObject_GetIter(object));
  if (!iterator) {
    PyErr_Clear();
    return std::nullopt;
  }
  std::vector<std::string> texts;
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
    // A single item of another type rejects the whole sequence. An empty sequence is not rejected:
    // it gives an empty list of texts.
    if (!PyUnicode_Check(item.get())) return std::nullopt;
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(item.get(), &size);
    if (data == nullptr) {
      PyErr_Clear();
      return std::nullopt;
    }
    texts.emplace_back(data, static_cast<std::size_t>(size));
  }
  // PyIter_Next returns null both at the end and on an error, so a pending error is what separates
  // an iteration that broke off from a finished one.
  if (PyErr_Occurred()) {
    PyErr_Clear();
    return std::nullopt;
  }
  return texts;
}

std::optional<model::KeyScalarKind> key_scalar_kind(ast::ScalarKind kind) {
  switch (kind) {
    case ast::ScalarKind::Integer:
      return model::KeyScalarKind::Integer;
    case ast::ScalarKind::Natural:
      return model::KeyScalarKind::Natural;
    case ast::ScalarKind::Binary:
      return model::KeyScalarKind::Binary;
    case ast::ScalarKind::Float:
      return std::nullopt;  // not a key kind
  }
  return std::nullopt;
}

bool is_str_class(PyObject* object) {
  if (!PyType_Check(object)) return false;
  // The class is recognised by name, so a subclass of str with a name of its own does not match.
  const std::optional<std::string> name = qualified_type_name(object);
  return name && (*name == "str" || *name == "builtins.str");
}

// One key element, or nothing with no pending error.
std::optional<KeyElementArgument> single_key_type(PyObject* object) {
  // The forms are tried in a fixed order and the first match wins. natural_bound and literal_texts
  // clear the errors of their failed attempts, so the following test starts without one pending.
  if (auto n = natural_bound(object)) return KeyElementArgument{ka::Natural{*n}};
  if (auto texts = literal_texts(object)) return KeyElementArgument{ka::Literal{std::move(*texts)}};
  if (const model::CategoryLabel* label = category_label_of(object)) {
    return KeyElementArgument{ka::CategoryLabel{label->name.to_string()}};
  }
  if (auto kind = data_type_of_annotation(object)) {
    auto key_kind = key_scalar_kind(*kind);
    // A recognised type that cannot be a key, such as a floating-point one, ends the search here.
    if (!key_kind) return std::nullopt;
    return KeyElementArgument{ka::Scalar{*key_kind}};
  }
  if (is_str_class(object)) return KeyElementArgument{ka::String{}};
  return std::nullopt;
}

std::optional<std::vector<KeyElementArgument>> tuple_of_key_types(PyObject* tuple) {
  std::vector<KeyElementArgument> elements;
  const Py_ssize_t size = PyTuple_GET_SIZE(tuple);
  elements.reserve(static_cast<std::size_t>(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    auto element = single_key_type(PyTuple_GET_ITEM(tuple, i));
    // One element that is no key type rejects the tuple as a whole; no partial list is returned.
    // An empty tuple succeeds with no elements.
    if (!element) return std::nullopt;
    elements.push_back(std::move(*element));
  }
  return elements;
}

}  // namespace

model::KeyTypeArgument extract_dict_key_types(PyObject* object) {
  // A tuple is first read element by element, so (3, ["a", "b"]) gives a natural bound of 3 and a
  // literal set. If that fails, the same tuple is tried again as one single key below, where
  // literal_texts can take a tuple of strings as one set of texts.
  if (PyTuple_Check(object)) {
    if (auto elements = tuple_of_key_types(object)) return {model::KeyTypeArgument::Tuple{std::move(*elements)}};
  }
  if (auto element = single_key_type(object)) return {std::move(*element)};
  // The last resort treats the object as an expression. Unlike the attempts above, a failure here
  // is not cleared: the conversion's exception goes on to the caller.
  return {model::KeyTypeArgument::Bound{extract_expression_like(object).take()}};
}

}  // namespace corvane::python
