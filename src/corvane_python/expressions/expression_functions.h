// The module functions that build expressions (ln(x) beside x.ln(), the
// logical operators, reductions, set and sequence builders, ranges,
// generated arrays and dictionaries, the size of a category label). Each
// converts its arguments, builds one node through the shared bodies or its
// own steps, and returns a new Expression.
#pragma once

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Adds the 48 functions to `module`, each through module_add_function, in
// the module's registration order (abs, ceil, floor, log2, log10, ln, min,
// max, map, genarray, gendict, sum, prod, the trigonometric and hyperbolic
// functions, exp, roll, filter, flat_map, set, rows, indices, enumerate,
// unique, ndenumerate, keys, values, items, product, count, diff, range,
// neg, sqrt, band, bor, xor, bnot).
void add_expression_functions(PyObject* module);

}  // namespace corvane::python
