// The check of the instance-data names left once the category labels took
// their data: each must name a placeholder.
#pragma once

#include <optional>

#include "corvane_model/namespace.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/compiler_error.h"

namespace corvane::compiler {

// The names in the data's order; the first that names no placeholder is
// the error: an unknown name is UndefinedInstanceValue, whose candidates
// are the placeholders' names and then the category labels' (the message
// lists them sorted); the name of another item is
// ConflictingNameWithNonPlaceholder with that item's kind. Runs before any
// data is converted.
std::optional<CompilerError> check_instance_data_names(const model::Namespace& names, const InstanceDataInput& data);

}  // namespace corvane::compiler
