// The `fixed_variables` argument of compilation: decision-variable names
// mapped to a number (a variable without subscripts) or to a dictionary
// from subscript to number, read into the compiler's fixed values.
#pragma once

#include "corvane_python/binding/py_ref.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/domains/fixed_values.h"
#include "corvane_zelqa_compiler/domains/subscript.h"

namespace corvane::python {

// One subscript element: an int (anything with __index__, bool included)
// as an integer element, a str as a string element. Anything else raises
// the built-in TypeError E-TE0610 naming the object's type; an integer
// outside 64 bits raises OverflowError (PythonErrorSet either way).
compiler::SubscriptElement extract_key_element(PyObject* object);

// One value of the `fixed_variables` dict. A value that converts to a float
// fixes a variable without subscripts (a conversion that fails with
// anything but a TypeError passes that error on). A dict is read entry by entry in its
// order, the value before the key: a value that gives no float raises
// E-CE0600; a tuple key is a subscript of its items (each through
// extract_key_element), any other key an int or a str standing for a
// one-element subscript, else E-CE0601. A subscript given twice keeps its
// first position and takes the later value. A value that is neither raises
// E-CE0602. Every error is the built-in TypeError with its code
// (PythonErrorSet).
compiler::FixedValue extract_fixed_value(PyObject* object);

// The whole argument: absent (null) or None fixes nothing; otherwise a dict
// whose keys are str (the variable names, in the dict's order), each value
// through extract_fixed_value. Another object, or a key that is not a str,
// raises the built-in TypeError. Callers report errors for the argument.
compiler::FixedVariables collect_fixed_variables(PyObject* mapping);

}  // namespace corvane::python
