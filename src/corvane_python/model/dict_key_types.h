// The `dict_keys` argument of the placeholder factories read from Python:
// one key element, a tuple of key elements, or an expression.
#pragma once

#include "corvane_model/key_type_argument.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// A tuple whose every item is a key element gives a tuple of them; a single
// key element gives itself; failing both (their errors dropped), the value
// converts as an expression, whose failure is the only one raised
// (PythonErrorSet). Key elements, tried in order: a non-negative integer
// (range keys; bool included), a non-str sequence of str (literal keys), a
// CategoryLabel, a DataType designation of Integer, Natural or Binary
// (scalar keys), the class str (string keys).
model::KeyTypeArgument extract_dict_key_types(PyObject* object);

}  // namespace corvane::python
