// The encoder of the schema's messages: every length is computed first,
// bottom-up, then the bytes are written in one pass into one buffer, each
// embedded message preceded by its exact length. Fields go in field-number
// order, a oneof's member at the oneof's place; optional fields whenever
// set, implicit scalars when not zero, repeated scalars packed when not
// empty, embedded messages whenever present.
#pragma once

#include <cstddef>
#include <string>

#include "corvane_protobuf/encode_error.h"
#include "corvane_protobuf/schema.h"
#include "support/result.h"

namespace corvane::protobuf {

// Appends the encoding of `message` to `out`, or fails with
// InsufficientBufferCapacity when it is longer than `capacity` less what
// `out` already holds, and then appends nothing.
Result<Unit, EncodeError> encode_message(const schema::Message& message, std::string& out, std::size_t capacity);

// The content of one `expr_nodes` entry (without its key and length).
std::string encode_expr_node(const schema::ExprNode& node);

// The member of `lit` of a Literal, or of `type` of a KeyType, that is set:
// its key and content appended to `out`; nothing when no member is set.
void encode_lit(const schema::Literal& literal, std::string& out);
void encode_key_type(const schema::KeyType& key_type, std::string& out);

}  // namespace corvane::protobuf
