// Encoding of zelqa.v1 messages into one exactly-sized byte buffer.
#include "zelqa/encode.h"

#include <climits>
#include <new>

#include "support/prefault.h"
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
  out.reserve(size);  // throws std::bad_alloc when memory is exhausted
  // The string is cleared before it is written: its pages fault in by one
  // system call instead of one trap per 4 KiB page of the clearing.
  corvane::prefault_for_writing(out.data(), size);
  out.resize(size);
  auto* end = message.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(out.data()));
  if (static_cast<std::size_t>(reinterpret_cast<char*>(end) - out.data()) != size)
    throw corvane::InternalError("encoded length of a zelqa.v1 message differs from its computed length");
  return out;
}

}  // namespace zelqa
