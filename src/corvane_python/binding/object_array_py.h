// Builders of the Python containers that hand values back: numbers as int
// or float, and NumPy arrays of the object dtype (empty ones to fill, or
// made from a compact numeric buffer in one NumPy conversion).
#pragma once

#include "corvane_ast/number.h"
#include "corvane_model/array_shape.h"
#include "corvane_model/numeric_storage.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// An int for an Integer, a float for a Float.
PyRef number_to_py(const ast::Number& n);

// numpy.empty(shape, dtype=object).
PyRef object_array(const model::ArrayDims& shape);

// numpy.frombuffer over the buffer, reshaped to its shape and converted
// with astype(object): an array of the object dtype holding an int or float
// per element, in row-major order.
PyRef object_array_of_numbers(const model::NumericStorage& storage);

}  // namespace corvane::python
