// VecSort: a declared vector sort over one element sort. Its values are
// interned VecContents, in order with repetitions; a vector's term is
// (vec-of e...) or (vec-empty).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/containers/container_kinds.h"
#include "sarvik/sort/container_sort.h"

namespace sarvik {

struct VecSort {
  using Contents = VecContents;

  std::string name;
  SortPtr element;

  std::vector<SortPtr> inner_sorts() const { return {element}; }
  std::string value_head_name(const ContainerValues&, Value) const { return "vec-of"; }
  void for_each_inner_value(const ContainerValues& containers, Value v, Sort::InnerValueVisitor visit) const;
  // The eleven primitives of every vector sort, then "vec-union" over an
  // e-class sort and "vec-range" over the sort named "i64".
  void register_primitives(FrontEndHost& host, const SortPtr& self) const;
  TermId reconstruct(const ContainerValues& containers, Value v, TermDag& termdag,
                     const std::vector<TermId>& elements) const;
  std::string debug_string() const;

  static corvane::Result<SortPtr, TypeError> make_sort(TypeInfo& type_info, std::string name,
                                                       const std::vector<Expr>& args);
  // Not exactly one plain sort name: the message the engine reports as a
  // parse error of the declaring command.
  static std::optional<std::string> malformed_declaration(const std::vector<Expr>& args);
};

using VecSortImpl = ContainerSortImpl<VecSort>;

}  // namespace sarvik
