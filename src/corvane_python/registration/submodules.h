// The sub-modules of corvane._corvane: `generation` (with `value` and
// `size`) and the class module `core`.
#pragma once

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Builds "generation" with its sub-modules "value" then "size", adds it to
// `parent` as the attribute `generation` and enters the three modules into
// sys.modules as "corvane.generation", "corvane.generation.value" and
// "corvane.generation.size" (no "_corvane" in the keys).
void init_generation_module(PyObject* parent);

// Builds "core" (the class module; for now only its alias
// `ExpressionFunction`), adds it to `parent` as the attribute `core` and
// enters it into sys.modules as "corvane._corvane._core".
void init_core_module(PyObject* parent);

}  // namespace corvane::python
