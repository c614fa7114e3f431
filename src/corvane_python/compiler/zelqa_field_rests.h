// Decoding the deferred fields of a repeated field's messages into the
// messages a Python protobuf message already holds, as zelqa.v1's Instance
// does for its constraints' parameters, names and subscripts, which a walk
// of the functions never reads.
#pragma once

#include <Python.h>

namespace corvane::python {

// `_zelqa_merge_rests(message, name, rests, ends)`: for each message i of
// the repeated message field `name` of the Python protobuf message
// `message`, decodes rests[ends[i-1]:ends[i]] (ends[-1] taken as 0; `ends`
// a bytes object of native uint64 offsets, one per message, as
// _zelqa_split_messages gives them) into that message, in place: the
// Python objects read from `message` before see the fields. Raises
// TypeError when `message` is not a message of protobuf's C++
// implementation, ValueError when `name` is not a repeated message field,
// the number of offsets is not its size, an offset is out of order or
// past the rests, or a rest does not decode. A failure leaves the messages
// before it decoded, the one it failed in possibly in part.
PyObject* merge_rests(PyObject* self, PyObject* const* args, Py_ssize_t nargs);

}  // namespace corvane::python
