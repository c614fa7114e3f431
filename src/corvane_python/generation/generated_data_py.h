// Generated instance data handed to Python: elements as int, float, str
// or list, arrays as NumPy object arrays, jagged arrays as nested lists,
// dictionaries as dicts, and a whole run as one dict by name.
#pragma once

#include "corvane_model/element_value.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_zelqa_compiler/generation/random_data_generator.h"

namespace corvane::python {

// A number as int or float, a label as int or str, a tuple as a list of
// its converted components.
PyRef instance_scalar_to_py(const model::ElementValue& e);
// A new Python object for one placeholder's data. Failures raise the
// Python error (PythonErrorSet); nothing partly built is kept.
PyRef data_to_py(const model::PlaceholderValue& value);
// Placeholders in generation order, then each category label's list of
// str in declaration order.
PyRef generated_data_to_py(const compiler::GeneratedData& data);

}  // namespace corvane::python
