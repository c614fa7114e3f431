// The protobuf wire form at its lowest level: varints, keys and lengths
// for the writer, and a cursor over untrusted bytes for the reader that
// fails (returns false) on anything malformed instead of reading past its
// end. Nothing here allocates from a count read in the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane::protobuf {

enum class WireType : std::uint8_t { Varint = 0, Fixed64 = 1, Len = 2, StartGroup = 3, EndGroup = 4, Fixed32 = 5 };

// The bytes a varint of `v` takes: 1 to 10.
constexpr std::size_t varint_size(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}
constexpr std::uint64_t key_of(std::uint32_t field, WireType wt) {
  return (static_cast<std::uint64_t>(field) << 3) | static_cast<std::uint64_t>(wt);
}
constexpr std::size_t key_size(std::uint32_t field, WireType wt) { return varint_size(key_of(field, wt)); }
// An int32 is sign-extended to 64 bits before it is written, so a negative
// value takes ten bytes.
constexpr std::uint64_t int32_wire(std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }

void put_varint(std::string& out, std::uint64_t v);
inline void put_key(std::string& out, std::uint32_t field, WireType wt) { put_varint(out, key_of(field, wt)); }

// Whether `s` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s);

// A read position inside one message's bytes.
class WireCursor {
 public:
  explicit WireCursor(std::span<const std::uint8_t> bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  bool at_end() const { return p_ == end_; }

  // At most ten bytes; a longer or truncated varint fails.
  bool varint(std::uint64_t& out);
  // A key: the field number must be 1 to 2^29 - 1 and the wire type one of
  // the six defined ones.
  bool key(std::uint32_t& field, WireType& wt);
  // A length-delimited payload that fits in what is left.
  bool delimited(std::span<const std::uint8_t>& out);
  // Skips the value of a field of wire type `wt`. A group is skipped up to
  // its matching end; each group level costs one unit of `budget`, and none
  // is entered at 0.
  bool skip(std::uint32_t field, WireType wt, int budget);

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace corvane::protobuf
