// Hand-over of instance-format records to Python: a record is encoded
// straight into a Python bytes object (zelqa/record_encoding.h, the bytes
// of its zelqa.v1 message) and read back by `from_bytes` of the matching
// class of the Python module zelqa.v1. The classes are looked up
// once and kept in the process-wide store of cached objects.
//
// Every function needs the interpreter lock. A Python failure (the bytes
// object's allocation, import, attribute lookup, from_bytes) is left
// pending and reported by throwing PythonErrorSet; a record too large for
// the encoding throws MessageTooLarge, a std::bad_alloc, which the entry
// guard turns into MemoryError.
#pragma once

#include <string_view>
#include <vector>

#include "corvane_python/binding/module_state.h"
#include "corvane_python/binding/py_ref.h"
#include "zelqa/instance.h"

namespace corvane::python {

enum class ZelqaClass { Instance, Function, DecisionVariable, Constraint };

// zelqa.v1.<class>.from_bytes(bytes). With a null state the class is
// imported on every call instead of being cached.
PyRef zelqa_from_bytes(ModuleState* state, ZelqaClass cls, std::string_view bytes);

PyRef instance_to_python(ModuleState* state, zelqa::Instance instance);
PyRef function_to_python(ModuleState* state, zelqa::Function function);
PyRef decision_variable_to_python(ModuleState* state, zelqa::DecisionVariable variable);
PyRef constraint_to_python(ModuleState* state, zelqa::Constraint constraint);
// A Python list of zelqa.v1.Constraint objects in the order given; the
// first failure stops the walk.
PyRef constraints_to_python_list(ModuleState* state, std::vector<zelqa::Constraint> constraints);

}  // namespace corvane::python
