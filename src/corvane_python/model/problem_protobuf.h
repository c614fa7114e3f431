// The serialisation entry points: the module functions to_protobuf and
// from_protobuf, and the Problem methods of the same names with
// get_problem_schema.
#pragma once

#include "corvane_python/binding/py_ref.h"

#include "corvane_python/binding/py_class.h"

namespace corvane::python {

// `to_protobuf(problem)` and `from_protobuf(buf)`, for the module.
PyMethodDef* to_protobuf_def();
PyMethodDef* from_protobuf_def();

// to_protobuf, from_protobuf (static) and get_problem_schema of Problem.
MethodBlock& problem_protobuf_block();

}  // namespace corvane::python
