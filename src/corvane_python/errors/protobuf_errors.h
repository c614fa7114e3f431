// Raising the errors of model serialisation as ProtobufError: the label,
// the text, the request to report the problem when the error is internal
// and the hint line, without a traceback, whatever the code's family (PE,
// or the MD, TE or IE code of a model error met while reading).
#pragma once

#include "corvane_protobuf/decode_error.h"
#include "corvane_protobuf/encode_error.h"

namespace corvane::python {

// Both set the exception and throw PythonErrorSet.
[[noreturn]] void raise_decode_error(const protobuf::DecodeError& error);
[[noreturn]] void raise_encode_error(const protobuf::EncodeError& error);

}  // namespace corvane::python
