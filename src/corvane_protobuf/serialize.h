// The writer of the model-serialisation format: a problem as the bytes of
// schema version 2.
#pragma once

#include <string>

#include "corvane_model/problem.h"
#include "corvane_protobuf/encode_error.h"
#include "corvane_protobuf/encode_message.h"
#include "corvane_protobuf/schema.h"
#include "support/result.h"

namespace corvane::protobuf {

inline constexpr std::uint64_t kWrittenSchemaVersion = 2;

// The schema's Problem: the objective first, then the parameters in
// dependency order (a cycle fails with DependencyCycle before any of them
// is converted; among the items free to come next, the one of the lowest
// dependency-graph index, so placeholders, named expressions, decision
// variables, each in declaration order), the category labels in
// declaration order, the constraints by name. The first error ends it.
Result<schema::Problem, EncodeError> problem_to_schema(const model::Problem& problem);

// Message { version 2, problem_to_schema(problem) } encoded into a fresh
// buffer. A given model gives the same bytes in every run.
Result<std::string, EncodeError> serialize_problem(const model::Problem& problem);

}  // namespace corvane::protobuf
