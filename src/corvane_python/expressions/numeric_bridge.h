// The bridge from Python objects with the buffer protocol (NumPy arrays
// among them) to compact numeric storage: one copy, in row-major order of
// the logical index, whatever the strides.
#pragma once

#include <Python.h>

#include <optional>

#include "corvane_model/numeric_storage.h"

namespace corvane::python {

// The numbers of `object` when it exports a buffer of signed or unsigned
// integers of 8 to 64 bits or floats of 16, 32 or 64 bits (either byte
// order, any axes and strides, negative ones included). Integers become
// Integer, floats Float (widened exactly), so each number is the one the
// element's own conversion would give. Nothing (and no Python error) for
// any other object or format (bool, complex, object, text, long double,
// bytes and bytearray objects),
// for indirect buffers, and for unsigned values above the signed 64-bit
// range: the caller then converts element by element. Throws
// std::bad_alloc when the copy cannot be allocated.
std::optional<model::NumericStorage> numeric_storage_from_buffer(PyObject* object);

}  // namespace corvane::python
