// The module function `is_same(src, dst)`: whether two modelling objects,
// or two iterables of them taken element by element, describe the same
// thing.
#pragma once

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// The static definition of `is_same`, for module_add_function.
PyMethodDef* is_same_def();

}  // namespace corvane::python
