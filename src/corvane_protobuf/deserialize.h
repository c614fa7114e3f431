// The reader of the model-serialisation format: bytes of schema version 1
// or 2 back into a fully type-checked problem. The bytes are untrusted:
// every definition goes through the model's constructors and namespace
// rules, every expression is typed again against the definitions read
// before it, and the first failure ends the read with a DecodeError.
#pragma once

#include <cstdint>
#include <span>

#include "corvane_model/problem.h"
#include "corvane_protobuf/decode_error.h"
#include "corvane_protobuf/read_budget.h"
#include "corvane_protobuf/schema.h"
#include "support/result.h"

namespace corvane::protobuf {

inline constexpr std::uint64_t kMinimumSchemaVersion = 1;
inline constexpr std::uint64_t kMaximumSchemaVersion = 2;

// Decodes the envelope (any malformed input is InvalidProtobufMessage),
// checks the version, requires the problem and rebuilds it. The read builds
// at most max(2^20, 16 x bytes.size()) expression nodes and dimensions.
Result<model::Problem, DecodeError> deserialize_message(std::span<const std::uint8_t> bytes);

// The problem of a decoded envelope, in this order: sense, name, namespace
// (category labels, then parameters in their order), objective, constraints
// by name, description.
Result<model::Problem, DecodeError> decode_problem(const schema::Problem& problem, ReadBudget& budget);

}  // namespace corvane::protobuf
