// The method blocks of corvane.Problem written in files of their own
// (getters, objective and constraints, type queries), which problem_class()
// registers itself.
#pragma once

#include <array>

#include "corvane_python/py_class.h"

namespace corvane::python {

MethodBlock& problem_getters_block();

inline std::array<MethodBlock*, 1> own_problem_blocks() { return {&problem_getters_block()}; }

}  // namespace corvane::python
