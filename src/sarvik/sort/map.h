// MapSort: a declared map sort from a key sort to a value sort. Its values
// are interned MapContents, entries ascending by key Value; a map's term is
// a chain of map-insert over (map-empty).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/containers/container_kinds.h"
#include "sarvik/sort/container_sort.h"

namespace sarvik {

struct MapSort {
  using Contents = MapContents;

  std::string name;
  SortPtr key;
  SortPtr value;

  std::vector<SortPtr> inner_sorts() const { return {key, value}; }
  std::string value_head_name(const ContainerValues&, Value) const { return name; }
  // Per entry in key order: the key, then its value.
  void for_each_inner_value(const ContainerValues& containers, Value v, Sort::InnerValueVisitor visit) const;
  void register_primitives(FrontEndHost& host, const SortPtr& self) const;
  TermId reconstruct(const ContainerValues&, Value, TermDag& termdag, const std::vector<TermId>& elements) const;
  std::string debug_string() const;

  static corvane::Result<SortPtr, TypeError> make_sort(TypeInfo& type_info, std::string name,
                                                       const std::vector<Expr>& args);
};

using MapSortImpl = ContainerSortImpl<MapSort>;

}  // namespace sarvik
