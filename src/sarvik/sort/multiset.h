// MultiSetSort: a declared multiset sort over one element sort. Its values
// are interned MultiSetContents (counts ascending by element Value); a
// multiset's term is (multiset-of e...) with each element repeated by its
// count.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/containers/container_kinds.h"
#include "sarvik/sort/container_sort.h"

namespace sarvik {

struct MultiSetSort {
  using Contents = MultiSetContents;

  std::string name;
  SortPtr element;

  std::vector<SortPtr> inner_sorts() const { return {element}; }
  std::string value_head_name(const ContainerValues&, Value) const { return "multiset-of"; }
  // Every occurrence, ascending.
  void for_each_inner_value(const ContainerValues& containers, Value v, Sort::InnerValueVisitor visit) const;
  void register_primitives(FrontEndHost& host, const SortPtr& self) const;
  TermId reconstruct(const ContainerValues&, Value, TermDag& termdag, const std::vector<TermId>& elements) const {
    return termdag.app("multiset-of", elements);
  }
  std::string debug_string() const;

  static corvane::Result<SortPtr, TypeError> make_sort(TypeInfo& type_info, std::string name,
                                                       const std::vector<Expr>& args);
};

using MultiSetSortImpl = ContainerSortImpl<MultiSetSort>;

// Adds n occurrences of e, keeping the counts ascending; false, with m
// unchanged, when the multiset would pass kMaxContainerElements.
bool multiset_add(MultiSetContents& m, Value e, std::uint64_t n);

}  // namespace sarvik
