// Encoding of zelqa.v1 messages into one exactly-sized byte buffer.
#include "zelqa/encode.h"

#include <climits>
#include <new>

#include "zelqa/instance.h"

namespace zelqa {

const char* MessageTooLarge::what() const noexcept {
  return "the encoded zelqa.v1 message would exceed 2 GiB, the largest protobuf message";
}

std::string encode_to_vec(const google::protobuf::MessageLite& message) {
  const std::size_t size = message.ByteSizeLong();
  // The protobuf encoding cannot describe a message of 2 GiB or more; this
  // is reported like an allocation failure instead of producing bad bytes.
  if (size > static_cast<std::size_t>(INT_MAX)) throw MessageTooLarge();
  std::string out;
  out.resize(size);  // throws std::bad_alloc when memory is exhausted
  auto* end = message.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(out.data()));
  if (static_cast<std::size_t>(reinterpret_cast<char*>(end) - out.data()) != size)
    throw corvane::InternalError("encoded length of a zelqa.v1 message differs from its computed length");
  return out;
}

}  // namespace zelqa
