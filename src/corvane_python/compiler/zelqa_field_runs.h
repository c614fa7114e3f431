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
// caller decodes whole to get protobuf's own error. Also adds
// `_zelqa_split_messages(data, runs, keep)`: the entries of a repeated
// message field found in the given runs of `data`, each split in two, as
// `(heads, rests, ends)`: `heads` the field's entries (tag, length, value)
// holding only the fields whose numbers (1 to 63) the tuple `keep` lists,
// `rests` the other fields of every entry, in the order they occur,
// and `ends` each entry's end offset in `rests`, as native uint64s (see
// zelqa_field_rests.h, which decodes them later); None when an entry is
// not length-delimited or its value is not a sequence of well-formed
// fields, which the caller decodes whole. And `_zelqa_merge_rests`
// (zelqa_field_rests.h). Throws PythonErrorSet when the functions cannot
// be added.
void add_zelqa_field_runs(PyObject* module);

}  // namespace corvane::python
