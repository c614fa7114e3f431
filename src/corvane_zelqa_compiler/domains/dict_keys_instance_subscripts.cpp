// Instance subscripts of the keys of dictionary-keyed decision variables.
#include "corvane_zelqa_compiler/domains/dict_keys_instance_subscripts.h"

#include <limits>
#include <variant>

namespace corvane::compiler {

namespace {

std::optional<std::int64_t> index_as_subscript(std::optional<std::uint64_t> index) {
  if (!index || *index > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(*index);
}

}  // namespace

std::optional<std::vector<std::int64_t>> instance_subscripts(const DictKeysDomain& domain, std::uint64_t offset) {
  auto key = domain.key_at(offset);
  if (!key) return std::nullopt;
  std::vector<std::int64_t> out;
  out.reserve(key->size());
  if (const auto* p = std::get_if<dict_keys_domain::Product>(&domain.v)) {
    if (key->size() != p->components.size()) return std::nullopt;
    for (std::size_t k = 0; k < key->size(); ++k) {
      const auto& e = key->elements[k];
      if (const auto* i = std::get_if<std::int64_t>(&e.v)) {
        out.push_back(*i);
        continue;
      }
      auto index = index_as_subscript(p->components[k].position(e));
      if (!index) return std::nullopt;
      out.push_back(*index);
    }
    return out;
  }
  const auto& c = std::get<dict_keys_domain::Concrete>(domain.v);
  if (key->size() != c.component_mappings.size()) return std::nullopt;
  for (std::size_t k = 0; k < key->size(); ++k) {
    const auto& e = key->elements[k];
    const auto& table = c.component_mappings[k];
    if (!table) {
      const auto* i = std::get_if<std::int64_t>(&e.v);
      if (i == nullptr) return std::nullopt;
      out.push_back(*i);
      continue;
    }
    auto it = table->find(e);
    if (it == table->end()) return std::nullopt;
    auto index = index_as_subscript(static_cast<std::uint64_t>(it - table->begin()));
    if (!index) return std::nullopt;
    out.push_back(*index);
  }
  return out;
}

}  // namespace corvane::compiler
