// The three conversions of one Python scalar into one model value: the
// number arguments of the generation functions, literal expressions, and
// category-label values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "corvane_ast/expr.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_typing/conversion_error.h"
#include "support/result.h"

namespace corvane::python {

// Float extraction with PyFloat_AsDouble's reach (floats, objects with
// __float__ or __index__) that refuses complex numbers, NumPy's included;
// false with a Python error pending when the object gives no float.
bool extract_real(PyObject* object, double& out);
// The truth value of a NumPy boolean scalar; nothing for any other object.
// Leaves no Python error pending.
std::optional<bool> numpy_bool(PyObject* object);
// True for a float whose class adds no __index__: such an object never
// reads as an integer.
bool is_plain_float(PyObject* object);

// A number argument: Int when it reads as an unsigned 64-bit integer,
// otherwise Float.
struct PyIntOrFloat {
  std::variant<std::uint64_t, double> v;  // variant order: Int, Float

  bool is_int() const { return v.index() == 0; }
  // The value as a float (Int by the unsigned-to-float conversion).
  double as_float() const;
  // Int's value, or the unsigned 64-bit integer exactly equal to a Float;
  // nothing for a negative, fractional, NaN or too large float (2^64 and
  // above, which a saturating conversion would read as 2^64 - 1).
  std::optional<std::uint64_t> to_unsigned() const;

  // Tries Int, then Float. When neither fits, raises the built-in
  // TypeError that lists both attempts' failures and throws PythonErrorSet.
  static PyIntOrFloat extract(PyObject* object);
};

// An unsigned 64-bit integer: an int, or any object with __index__ (a
// float is refused). False with the interpreter's error pending (TypeError
// for no integer, OverflowError for a negative or too large one).
bool extract_u64(PyObject* object, std::uint64_t& out);

// A literal expression of a Python int (bool and NumPy's bool included, as
// 1 and 0), float, str or boolean, located at the caller's current span. Anything else raises
// TypeError "expected an integer, float, string, or boolean literal"
// (PythonErrorSet). Complex numbers, NumPy's included, are refused.
ast::LExpr extract_literal(PyObject* object);

// One value given for a category label or a dictionary key.
struct KeyValue {
  std::variant<std::string, std::int64_t> v;  // variant order: String, Integer
  friend bool operator==(const KeyValue&, const KeyValue&) = default;
};

// A value that is neither a str nor a 64-bit integer, with the object
// itself (a new reference) for the caller's error.
struct CategoryLabelValueError {
  typing::ConversionError error;
  PyRef object;
};

// "Python object of type <class 'list'>": the start of the conversion
// failures that name what was found. Leaves no Python error pending.
std::string object_of_type_text(PyObject* object);

// A str (or subclass) gives String, a signed 64-bit integer Integer; every
// other value CouldNotConvertValue from "Python object of type <class ...>"
// to "category label value". Leaves no Python error pending.
Result<KeyValue, CategoryLabelValueError> extract_category_label_value(PyObject* object);

}  // namespace corvane::python
