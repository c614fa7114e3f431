// EncodeError, the failure of writing a model: a construct the schema
// cannot hold, a cycle among the parameters, or a buffer too small for the
// encoded message. Codes PE 100 to 102; the first and the last are internal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "support/error_code.h"

namespace corvane::protobuf {

// The encoder's own capacity failure.
struct BufferCapacityError {
  std::uint64_t required = 0;
  std::uint64_t remaining = 0;
  // "failed to encode Protobuf message; insufficient buffer capacity
  // (required: 23, remaining: 10)"
  std::string message() const;
};

namespace enc {
struct SerializationUnsupported {
  std::string construct;  // "Expression::Sig"
};
struct DependencyCycle {};
struct InsufficientBufferCapacity {
  BufferCapacityError error;
};
}  // namespace enc

struct EncodeError {
  std::variant<enc::SerializationUnsupported, enc::DependencyCycle, enc::InsufficientBufferCapacity> v;

  std::string_view variant_name() const;
  std::string message() const;
  ErrorCode code() const;  // PE 100 + the variant's position
  bool is_internal() const;
};

}  // namespace corvane::protobuf
