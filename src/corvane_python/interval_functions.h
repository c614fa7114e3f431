// The interval functions of the modules `generation`, `generation.size` and
// `generation.value`, their docstrings (one table, shared with the stub
// records), and the Python form of a range they return.
#pragma once

#include <Python.h>

#include <array>
#include <string_view>

#include "corvane_python/py_ref.h"
#include "corvane_zelqa_compiler/range_hints.h"

namespace corvane::python {

// One of the eight functions: its name, its parameters in `generation`
// and in the two sub-modules, and the docstring without the signature.
struct IntervalFunctionDoc {
  std::string_view name;
  std::string_view generation_params;  // "lb, ub" or "bd"
  std::string_view submodule_params;   // "arg" for at_least and greater_than
  std::string_view doc;
};

// In the order the modules list them.
extern const std::array<IntervalFunctionDoc, 8> kIntervalFunctionDocs;

// {"start": bound, "end": bound}: a bound is "Unbounded" or a one-entry dict
// from "Included" or "Excluded" to an int (sizes) or a float (values).
// New objects on every call.
PyRef range_to_py(const compiler::SizeRange& range);
PyRef range_to_py(const compiler::ValueRange& range);

// Fills the three modules with their functions, in the docstring table's
// order.
void add_interval_functions(PyObject* generation, PyObject* value, PyObject* size);

}  // namespace corvane::python
