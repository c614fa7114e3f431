// The method blocks of corvane.Problem written in files of their own
// (getters, objective and constraints, type queries, placeholders, the
// decorators, serialisation), which problem_class() registers itself.
#pragma once

#include <array>

#include "corvane_python/binding/py_class.h"

namespace corvane::python {

MethodBlock& problem_getters_block();
MethodBlock& problem_building_block();
MethodBlock& problem_type_queries_block();
MethodBlock& problem_placeholders_block();
MethodBlock& problem_decorators_block();
MethodBlock& problem_protobuf_block();

inline std::array<MethodBlock*, 6> own_problem_blocks() {
  return {&problem_getters_block(), &problem_building_block(), &problem_type_queries_block(),
          &problem_placeholders_block(), &problem_decorators_block(), &problem_protobuf_block()};
}

}  // namespace corvane::python
