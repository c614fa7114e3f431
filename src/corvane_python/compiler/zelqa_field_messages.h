// The C++ message behind a Python protobuf message, for the zelqa.v1
// helpers that read or fill it without a Python call per field.
#pragma once

#include <Python.h>

#include <google/protobuf/message.h>

namespace corvane::python {

// The message `msg` holds when protobuf's C++ implementation backs Python's
// protobuf (through its capsule "google.protobuf.pyext._message.proto_API");
// null with an exception set when `msg` is not such a message or the
// implementation is another one. The message belongs to `msg`: it lives as
// long as `msg` does and must not be changed in a way its Python objects
// would not see (adding or removing messages of a repeated field).
const google::protobuf::Message* message_behind(PyObject* msg);

}  // namespace corvane::python
