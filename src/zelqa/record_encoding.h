// Records encoded straight to zelqa.v1 bytes, without building messages.
// The bytes are those of to_message() followed by encode_to_vec(), byte for
// byte: the same fields in ascending number, the same defaults left out
// (-0.0 wherever the conversion writes +0.0), the stored bits of every other
// double.
#pragma once

#include <absl/functional/function_ref.h>

#include <cstddef>
#include <string>

#include "zelqa/instance.h"

namespace zelqa {

// Called once, with the exact encoded size, for the buffer to write into.
// It may throw; the record is then left as it was.
using EncodeBuffer = absl::FunctionRef<char*(std::size_t size)>;

// Encodes `record` in two passes over one walk of its fields: the first
// measures every nested message, the second writes into the buffer and
// frees each part (a variable, a constraint, a function's terms) once it
// is written, so the records shrink while the bytes grow. A record whose
// bytes would exceed 2 GiB throws MessageTooLarge before the buffer is
// asked for.
void encode_record(Instance&& record, EncodeBuffer buffer);
void encode_record(Function&& record, EncodeBuffer buffer);
void encode_record(DecisionVariable&& record, EncodeBuffer buffer);
void encode_record(Constraint&& record, EncodeBuffer buffer);

// A buffer that may grow while the encoding writes into it. An instance's
// decision variables and constraints are then measured and written one at
// a time, each while its record is still in cache, instead of in two
// passes over all of them: for a large instance, reading the records a
// second time costs as much as writing every byte.
class GrowingBuffer {
 public:
  // Room for `capacity` bytes that keeps the first `used` bytes written so
  // far; it returns where the buffer now starts, which may have moved. The
  // first call, with `used` 0, comes before any part of the record is
  // written or freed. It may throw; the encoding then stops there.
  virtual char* reserve(std::size_t capacity, std::size_t used) = 0;
  // The bytes are complete: the first `size` of the last capacity.
  virtual void finish(std::size_t size) = 0;

 protected:
  ~GrowingBuffer() = default;
};

// The same bytes as encode_record(Instance&&, EncodeBuffer), written into a
// growing buffer. The parts other than the variables and the constraints
// are measured first; a record whose bytes would exceed 2 GiB throws
// MessageTooLarge, before the buffer is asked for when that is already
// clear without them, otherwise as soon as the variables and constraints
// written make it so (parts of the record may then be freed). The buffer is
// never asked for more than 2 GiB.
void encode_record(Instance&& record, GrowingBuffer& buffer);

// The bytes of `record` in a string.
template <class Record>
std::string encode_record_to_string(Record record) {
  std::string out;
  encode_record(std::move(record), [&out](std::size_t size) {
    out.resize(size);
    return out.data();
  });
  return out;
}

}  // namespace zelqa
