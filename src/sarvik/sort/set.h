// SetSort: a declared set sort over one element sort. Its values are
// interned SetContents, elements ascending by Value; a set's term is
// (set-of e...), the empty set included.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/containers/container_kinds.h"
#include "sarvik/sort/container_sort.h"

namespace sarvik {

struct SetSort {
  using Contents = SetContents;

  std::string name;
  SortPtr element;

  std::vector<SortPtr> inner_sorts() const { return {element}; }
  std::string value_head_name(const ContainerValues&, Value) const { return "set-of"; }
  void for_each_inner_value(const ContainerValues& containers, Value v, Sort::InnerValueVisitor visit) const;
  void register_primitives(FrontEndHost& host, const SortPtr& self) const;
  TermId reconstruct(const ContainerValues&, Value, TermDag& termdag, const std::vector<TermId>& elements) const {
    return termdag.app("set-of", elements);
  }
  std::string debug_string() const;

  static corvane::Result<SortPtr, TypeError> make_sort(TypeInfo& type_info, std::string name,
                                                       const std::vector<Expr>& args);
};

using SetSortImpl = ContainerSortImpl<SetSort>;

}  // namespace sarvik
