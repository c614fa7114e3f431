// The raisers of DecodeError and EncodeError.
#include "corvane_python/errors/protobuf_errors.h"

#include <optional>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/terminal.h"
#include "corvane_python/errors/error_message.h"
#include "corvane_python/errors/raise_error.h"

namespace corvane::python {
namespace {

// Turns errors met while reading or writing models into a pending ProtobufError and then throws
// PythonErrorSet. Both public raisers only extract code, text and internal flag and pass them
// here, so the Python class stays the same whichever family the code belongs to.
[[noreturn]] void raise_protobuf(const ErrorCode& code, const std::string& text, bool internal) {
  new_error_with_code(ExceptionKind::ProtobufError, hint_with_code(code, text, std::nullopt, internal, terminal_features()),
                      code);
  throw PythonErrorSet{};
}

}  // namespace

void raise_decode_error(const protobuf::DecodeError& error) {
  raise_protobuf(protobuf::decode_error_code(error), error.message(), protobuf::decode_error_is_internal(error));
}

void raise_encode_error(const protobuf::EncodeError& error) {
  raise_protobuf(error.code(), error.message(), error.is_internal());
}

}  // namespace corvane::python
