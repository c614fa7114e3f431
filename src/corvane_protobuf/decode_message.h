// The decoder of the schema's messages from untrusted bytes, by the
// standard rules: unknown fields of every wire type are skipped, a scalar
// read twice keeps its last value, an embedded message read twice is
// merged, repeated fields append and accept the packed and the unpacked
// form, a oneof holds the member read last. Nesting is limited to 100
// message levels below the envelope. Anything malformed (a truncated or
// overlong varint, a length past the end, a known field with the wrong
// wire type, field number 0, wire types 6 and 7, invalid UTF-8, too deep
// nesting) fails the whole decode, without detail.
//
// Nothing is reserved from a count in the bytes: every element the decoder
// stores was read from at least one byte of input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "corvane_protobuf/schema.h"

namespace corvane::protobuf {

inline constexpr int kNestingBudget = 100;

std::optional<schema::Message> decode_message(std::span<const std::uint8_t> bytes);

}  // namespace corvane::protobuf
