// Joining Python type objects into one union value, as `t1 | t2 | ...`.
#pragma once

#include <span>

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// ((t1 | t2) | t3) ... through operator.or_, from left to right; a single
// type is returned as it is, and Python folds repeated members into one.
// An empty list is a fault ("union_type requires at least one type"); a
// refusal by a member's `|` is that Python error.
PyRef union_type(std::span<const PyBorrowed> types);

// collections.abc.Callable, imported.
PyRef abc_callable();

}  // namespace corvane::python
