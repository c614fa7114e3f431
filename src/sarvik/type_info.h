// TypeInfo: the registry of sorts, declared functions and globals that
// checking and global removal read. Its tables are insertion-ordered, so
// whatever iterates them gives the same order on every run. The presorts,
// primitives and the checks of declarations join it with type checking.
#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <string>

#include "sarvik/resolved.h"
#include "sarvik/sarvik-ast/literal.h"
#include "sarvik/sort.h"

namespace sarvik {

class TypeInfo {
 public:
  // Enters a sort under its own name; false (and nothing changes) when the
  // name is taken.
  bool add_sort(SortPtr sort);

  SortPtr get_sort_by_name(const std::string& name) const;
  const FuncType* get_func_type(const std::string& name) const;
  bool is_global(const std::string& name) const { return global_sorts_.contains(name); }

  tsl::ordered_map<std::string, SortPtr>& sorts() { return sorts_; }
  const tsl::ordered_map<std::string, SortPtr>& sorts() const { return sorts_; }
  tsl::ordered_map<std::string, FuncType>& func_types() { return func_types_; }
  const tsl::ordered_map<std::string, FuncType>& func_types() const { return func_types_; }
  tsl::ordered_map<std::string, SortPtr>& global_sorts() { return global_sorts_; }
  const tsl::ordered_map<std::string, SortPtr>& global_sorts() const { return global_sorts_; }
  tsl::ordered_set<std::string>& non_unionable_sorts() { return non_unionable_sorts_; }

 private:
  tsl::ordered_map<std::string, SortPtr> sorts_;
  tsl::ordered_map<std::string, FuncType> func_types_;
  tsl::ordered_map<std::string, SortPtr> global_sorts_;
  tsl::ordered_set<std::string> non_unionable_sorts_;
};

// The registered built-in sort of a literal's kind: "i64", "f64", "String",
// "bool" or "Unit". A registry without it is an internal fault.
SortPtr literal_sort(const TypeInfo& type_info, const Literal& literal);

// The sort of a resolved expression: a literal's built-in sort, a
// variable's sort, a call's output sort.
SortPtr output_sort(const TypeInfo& type_info, const ResolvedExpr& expr);

}  // namespace sarvik
