// The top-level fields of an encoded zelqa.v1 message, located without
// decoding it, so that zelqa.v1's Instance decodes only the fields a
// program reads.
#pragma once

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Adds `_zelqa_field_runs(data: bytes)` to `module`: a dict from each field
// number that occurs at the top level of the encoding `data` to the list of
// its runs, `(start, end)` byte offsets of consecutive entries (tag and
// value) of that field, in the order they occur; None when the bytes are
// not a sequence of well-formed fields (a group, a reserved wire type, a
// field number 0, a varint or a length running past the end), which the
// caller decodes whole to get protobuf's own error. Throws PythonErrorSet
// when the function cannot be added.
void add_zelqa_field_runs(PyObject* module);

}  // namespace corvane::python
