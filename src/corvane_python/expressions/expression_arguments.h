// The argument conversions shared by the expression methods and the module
// functions: each runs one converter as the conversion of a named
// parameter, so that a built-in TypeError it raises is reported as
// "argument '<name>': ..." (arguments.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/expressions/argument_converters.h"
#include "corvane_python/expressions/expression_bodies.h"
#include "corvane_python/expressions/expression_like.h"

namespace corvane::python {

// A fast call's arguments, the vectorcall offset flag taken off the count.
inline CallArgs call_args(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return CallArgs{args, PyVectorcall_NARGS(nargs), kwnames};
}

// An expression-like parameter.
inline ast::LExpr expression_argument(std::string_view name, PyObject* value) {
  return extract_argument(name, [&] { return extract_expression_like(value); }).take();
}

// A parameter that must be callable; the object itself is kept.
inline PyRef callable_argument(std::string_view name, PyObject* value) {
  return extract_argument(name, [&] { return extract_callable(value); });
}

// `axis` of the reductions: absent or None is no axis list.
inline Axes axes_argument(PyObject* value) {
  if (value == nullptr || value == Py_None) return std::nullopt;
  return extract_argument("axis", [&] { return extract_axis(value); });
}

// The integer axis of `roll`: Python's index conversion to an unsigned
// 64-bit integer. A negative value raises OverflowError, which passes
// unprefixed; a non-integer the prefixed TypeError.
std::uint64_t extract_axis_index(PyObject* value);

inline std::optional<std::uint64_t> roll_axis_argument(PyObject* value) {
  if (value == nullptr || value == Py_None) return std::nullopt;
  return extract_argument("axis", [&] { return extract_axis_index(value); });
}

}  // namespace corvane::python
