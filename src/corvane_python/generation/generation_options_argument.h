// Range parameters of random generation read from Python: a dict with the
// optional entries "size", "value" and "keys", whose ranges may be given as
// a number, a `range`, a pair, a pair of bounds or a bounds dict; the bound
// readers behind them; and the Python form of GenerationOptions.
#pragma once

#include <Python.h>

#include <cstdint>
#include <string>

#include "corvane_python/binding/py_ref.h"
#include "corvane_zelqa_compiler/generation/generation_options.h"
#include "support/result.h"

namespace corvane::python {

// One range parameter. Refusals raise the coded hint errors (E-IG0100 to
// E-IG0107) or, for `keys`, the binding layer's TypeError; PythonErrorSet.
compiler::GenerationOptions extract_generation_options(PyObject* object);

// {"size": range or None, "value": range, "keys": list of str or None}.
PyRef generation_options_to_py(const compiler::GenerationOptions& options);

// A bound: "Unbounded", or a mapping with exactly one entry naming the
// kind; the failure is the reading's text, a Python failure as
// "<qualified class name>: <message>" (no Python error left pending).
Result<compiler::RangeBound<std::uint64_t>, std::string> deserialize_size_bound(PyObject* object);
Result<compiler::RangeBound<double>, std::string> deserialize_value_bound(PyObject* object);
// A bound that must be a dict; anything else, or a failed reading, raises
// ValueError "failed to convert into bound" (PythonErrorSet).
compiler::RangeBound<std::uint64_t> size_bound_from_python(PyObject* object);
compiler::RangeBound<double> value_bound_from_python(PyObject* object);
// A dict with the entries "start" and "end" (others skipped).
Result<compiler::SizeRange, std::string> deserialize_size_range(PyObject* dict);
Result<compiler::ValueRange, std::string> deserialize_value_range(PyObject* dict);

// The attributes start, stop and step of a range-like object, each as a
// signed 64-bit integer; the first that is missing or does not convert
// leaves its Python error pending (false).
struct PyRangeParts {
  std::int64_t start = 0;
  std::int64_t stop = 0;
  std::int64_t step = 0;
};
bool extract_py_range(PyObject* object, PyRangeParts& out);

}  // namespace corvane::python
