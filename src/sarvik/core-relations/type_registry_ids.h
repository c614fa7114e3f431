// TypeRegistryIds<Id>: the ids a registry of C++ types (base-value types,
// container types) gave its types, found by a type's type_info. A registry
// is asked per value it stores or reads, with a handful of types: they are
// matched by the address of their type_info first, which needs neither the
// hash of the type's mangled name a std::type_index lookup takes nor a
// comparison of names; the map answers for a type_info met at another
// address (a second copy of the type's information).
#pragma once

#include <absl/container/flat_hash_map.h>

#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace sarvik {

template <class Id>
class TypeRegistryIds {
 public:
  // The id of `type`, entered as `next` when it had none; true when new.
  std::pair<Id, bool> try_emplace(const std::type_info& type, Id next) {
    const auto [it, fresh] = by_type_.try_emplace(std::type_index(type), next);
    if (fresh) by_address_.emplace_back(&type, it->second);
    return {it->second, fresh};
  }

  // The id of `type`, or null when it has none; the pointer lasts until
  // the next try_emplace. Not an optional: the hot callers (every literal
  // interned) had stored its id and its flag as two parts and read them
  // back as one word, a stall on forwarding the stores at every lookup.
  const Id* find(const std::type_info& type) const {
    for (const auto& [info, id] : by_address_) {
      if (info == &type) return &id;
    }
    const auto it = by_type_.find(std::type_index(type));
    if (it == by_type_.end()) return nullptr;
    return &it->second;
  }

 private:
  // Only looked up, never iterated.
  absl::flat_hash_map<std::type_index, Id> by_type_;
  // The registered types in registration order, by type_info address.
  std::vector<std::pair<const std::type_info*, Id>> by_address_;
};

}  // namespace sarvik
