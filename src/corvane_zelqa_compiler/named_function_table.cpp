// The lookup of a stored named function's instances by name.
#include "corvane_zelqa_compiler/named_function_table.h"

#include <limits>

#include "support/internal_error.h"

namespace corvane::compiler {

std::optional<std::vector<std::pair<Subscript, std::uint64_t>>> named_function_ids(const NamedFunctionTable& table,
                                                                                    std::string_view name) {
  auto it = table.find(std::string(name));
  // A name that was not stored gives nullopt, whereas a stored entry with no subscripts gives an
  // empty vector.
  if (it == table.end()) return std::nullopt;
  const NamedFunctionEntry& entry = it->second;
  // The last id is first_id + size - 1. One subscript at 2^64 - 1 still fits, two do not; the
  // empty test keeps size() - 1 from wrapping.
  if (!entry.subscripts.empty() &&
      entry.subscripts.size() - 1 > std::numeric_limits<std::uint64_t>::max() - entry.first_id) {
    throw InternalError("named function ids run past the 64-bit range");
  }
  std::vector<std::pair<Subscript, std::uint64_t>> ids;
  ids.reserve(entry.subscripts.size());
  std::uint64_t id = entry.first_id;
  for (const Subscript& s : entry.subscripts) ids.emplace_back(s, id++);
  return ids;
}

}  // namespace corvane::compiler
