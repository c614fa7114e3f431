// The error catalogue as Python sees it: a private module function that
// lists the entries linked into the module, so that tests count them
// through the built extension rather than a separate binary.
#pragma once

#include <Python.h>

namespace corvane::python {

// Adds "_error_catalogue" to `module`: a function without arguments that
// returns a list of tuples (code text, enumeration, variant, title,
// template, internal, class name of the code's table row or None), one per
// entry, ordered by prefix and number. Returns 0, or -1 with an exception set.
int add_error_catalogue_function(PyObject* module);

}  // namespace corvane::python
