// Encoding of zelqa.v1 messages to bytes.
#pragma once

#include <google/protobuf/message_lite.h>

#include <new>
#include <string>

namespace zelqa {

// Thrown when a message is too large for the protobuf encoding; it derives
// from std::bad_alloc so that callers treat it as running out of memory.
class MessageTooLarge : public std::bad_alloc {
 public:
  const char* what() const noexcept override;
};

// The bytes of `message`: fields in ascending number, defaults of singular
// fields left out, packed numbers. Allocated once at the final size.
std::string encode_to_vec(const google::protobuf::MessageLite& message);

}  // namespace zelqa
