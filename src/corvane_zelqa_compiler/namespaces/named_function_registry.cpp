// The registry of stored named functions: grouping by name, consecutive ids
// within a group, the instance records and the lookup by name.
#include "corvane_zelqa_compiler/namespaces/named_function_registry.h"

#include <string>
#include <utility>

#include "corvane_zelqa_compiler/namespaces/instance_decision_vars.h"

namespace corvane::compiler {

namespace {

// Groups under generated names hold entries stored without a name; the
// instance records of those carry no name at all.
constexpr std::string_view kAnonPrefix = "__anon_";

bool is_anonymous(std::string_view name) { return name.starts_with(kAnonPrefix); }

}  // namespace

std::uint64_t NamedFunctionRegistry::register_function(zelqa::Function function, std::optional<std::string> name,
                                                       std::vector<std::int64_t> subscripts, const Subscript& keys,
                                                       std::optional<std::string> description) {
  const std::uint64_t id = next_id_++;
  NamedFunctionEntry entry{std::move(function), std::move(subscripts), keys};
  std::string group_name = name ? std::move(*name) : std::string(kAnonPrefix) + std::to_string(anon_counter_++);
  if (auto it = groups_.find(group_name); it != groups_.end()) {
    // The group keeps the description it was made with.
    it.value().entries.push_back(std::move(entry));
    return id;
  }
  NamedFunctionGroup group;
  group.entries.push_back(std::move(entry));
  group.description = std::move(description);
  group.first_id = id;
  groups_.emplace(std::move(group_name), std::move(group));
  return id;
}

bool NamedFunctionRegistry::contains(std::string_view name) const {
  return groups_.find(std::string(name)) != groups_.end();
}

zelqa::NamedFunctionMap NamedFunctionRegistry::to_instance_functions() const {
  zelqa::NamedFunctionMap out;
  for (const auto& [name, group] : groups_) {
    std::optional<std::string> record_name;
    if (!is_anonymous(name)) record_name = name;
    std::uint64_t id = group.first_id;
    for (const NamedFunctionEntry& entry : group.entries) {
      zelqa::NamedFunction record;
      record.id = zelqa::NamedFunctionID(id++);
      record.function = entry.function;
      record.name = record_name;
      record.subscripts = entry.subscripts;
      record.parameters.emplace("subscripts", subscript_json(entry.keys));
      record.description = group.description;
      // Ids of one group follow its first, so two groups never meet as long
      // as each name is registered in one run; should they meet, the later
      // record wins.
      out.insert_or_assign(record.id, std::move(record));
    }
  }
  return out;
}

std::optional<std::vector<std::pair<Subscript, std::uint64_t>>> NamedFunctionRegistry::ids_by_name(
    std::string_view name) const {
  auto it = groups_.find(std::string(name));
  if (it == groups_.end()) return std::nullopt;
  const NamedFunctionGroup& group = it->second;
  std::vector<std::pair<Subscript, std::uint64_t>> ids;
  ids.reserve(group.entries.size());
  std::uint64_t id = group.first_id;
  for (const NamedFunctionEntry& entry : group.entries) ids.emplace_back(entry.keys, id++);
  return ids;
}

}  // namespace corvane::compiler
