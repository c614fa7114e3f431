// NamedFunctionTable: the named expressions problem assembly stored as
// named functions of the instance, by name in the order they were stored,
// each with the subscripts of its instances and the id of the first; the
// instances' ids are consecutive from there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_zelqa_compiler/subscript.h"

namespace corvane::compiler {

struct NamedFunctionEntry {
  std::vector<Subscript> subscripts;  // one per stored instance, in order
  std::uint64_t first_id = 0;
};

using NamedFunctionTable = tsl::ordered_map<std::string, NamedFunctionEntry>;

// The (subscript, id) pairs of the named expression stored under exactly
// this name, in storage order; nothing when it was not stored.
std::optional<std::vector<std::pair<Subscript, std::uint64_t>>> named_function_ids(const NamedFunctionTable& table,
                                                                                    std::string_view name);

}  // namespace corvane::compiler
