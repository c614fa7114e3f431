// The interval functions of the modules `generation`, `generation.size` and
// `generation.value`, their docstrings (one table, shared with the stub
// records), and the Python form of a range they return.
#pragma once

#include <Python.h>

#include <array>
#include <string_view>

#include "corvane_python/binding/py_ref.h"
#include "corvane_zelqa_compiler/domains/range_hints.h"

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
inline constexpr std::array<IntervalFunctionDoc, 8> kIntervalFunctionDocs = {{
    {"at_least", "bd", "arg",
     "`at_least(lb)` returns a lower-bounded interval $[\\mathtt{lb}, \\infty)$; that is, $x \\in "
     "\\mathtt{at\\_least(lb)} \\iff \\mathtt{lb} \\leq x$."},
    {"at_most", "bd", "bd",
     "`at_most(ub)` returns an upper-bounded interval $(-\\infty, \\mathtt{ub}]$; that is, $x \\in "
     "\\mathtt{at\\_most(ub)} \\iff x \\leq \\mathtt{ub}$."},
    {"open", "lb, ub", "lb, ub",
     "`open(lb, ub)` returns an open interval $(\\mathtt{lb}, \\mathtt{ub})$; that is, $x \\in \\mathtt{open(lb, ub)} "
     "\\iff \\mathtt{lb} < x < \\mathtt{ub}$"},
    {"open_closed", "lb, ub", "lb, ub",
     "`open_closed(lb, ub)` returns a lower half-open interval $(\\mathtt{lb}, \\mathtt{ub}]$; that is, $x \\in "
     "\\mathtt{open\\_closed(lb, ub)} \\iff \\mathtt{lb} < x \\leq \\mathtt{ub}$."},
    {"closed_open", "lb, ub", "lb, ub",
     "`closed_open(lb, ub)` returns an upper half-open interval $[\\mathtt{lb}, \\mathtt{ub})$; that is, $x \\in "
     "\\mathtt{closed\\_open(lb, ub)} \\iff \\mathtt{lb} \\leq x < \\mathtt{ub}$. For size range, it is same as the "
     "python's standard `range(lb, ub)` function."},
    {"closed", "lb, ub", "lb, ub",
     "`closed(lb, ub)` returns a closed interval $[\\mathtt{lb}, \\mathtt{ub}]$; that is, $x \\in "
     "\\mathtt{closed(lb, ub)} \\iff \\mathtt{lb} \\leq x \\leq \\mathtt{ub}$."},
    {"greater_than", "bd", "arg",
     "`greater_than(lb)` returns a lower-bounded open interval $(\\mathtt{lb}, \\infty)$; that is, $x \\in "
     "\\mathtt{greater\\_than(lb)} \\iff \\mathtt{lb} < x$."},
    {"less_than", "bd", "bd",
     "`less_than(ub)` returns an open interval $(-\\infty, \\mathtt{ub})$; that is, $x \\in \\mathtt{less\\_than(ub)} "
     "\\iff x < \\mathtt{ub}$. For size range, it is same as the python's standard `range(ub)` function."},
}};

// The docstring of the function `name` (empty for a name not in the table).
constexpr std::string_view interval_function_doc(std::string_view name) {
  for (const IntervalFunctionDoc& f : kIntervalFunctionDocs) {
    if (f.name == name) return f.doc;
  }
  return {};
}

// {"start": bound, "end": bound}: a bound is "Unbounded" or a one-entry dict
// from "Included" or "Excluded" to an int (sizes) or a float (values).
// New objects on every call.
PyRef range_to_py(const compiler::SizeRange& range);
PyRef range_to_py(const compiler::ValueRange& range);

// Fills the three modules with their functions, in the docstring table's
// order.
void add_interval_functions(PyObject* generation, PyObject* value, PyObject* size);

}  // namespace corvane::python
