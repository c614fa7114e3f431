// The Python form of a constraint instance's subscript item: numbers,
// texts, booleans and tuples as themselves, arrays as NumPy object arrays,
// jagged arrays as nested lists.
#pragma once

#include "corvane_model/subscript_value.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// A new Python object for `item` (consumed): an int or float, a str, True
// or False, a tuple of the converted components, a NumPy array of dtype
// object with the array's shape (every element computed once, row-major),
// or nested lists for a jagged array (a list per level above the
// elements). Walks with an explicit stack, so nesting depth is bounded only
// by memory. The first object that cannot be made raises its Python error
// (PythonErrorSet) and releases what was made; a jagged array that has no
// node where one is needed, or an element above the element level, is an
// InternalError.
PyRef subscript_item_to_py(model::SubscriptValue item);

}  // namespace corvane::python
