// TypeInfo: the registry of everything checking knows about names: the
// sorts and the container sort constructors (presorts), the primitives,
// the declared functions, the globals and the sorts that may not be
// unioned. Its tables are insertion-ordered, so the sort searches and
// whatever else iterates them give the same order on every run. A copy
// copies the tables and shares the sort and primitive objects.
#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "sarvik/front_end/primitive.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/sarvik-ast/literal.h"
#include "sarvik/sort.h"
#include "support/result.h"

namespace sarvik {

class TypeInfo;

// Builds a container sort from the registry, the new sort's name and the
// argument expressions of its declaration.
using PresortConstructor =
    std::function<corvane::Result<SortPtr, TypeError>(TypeInfo&, std::string, const std::vector<Expr>&)>;

// The primitive names each presort reserves, whether or not it registers
// primitives under them: declared functions may not take them.
inline constexpr std::array<std::string_view, 7> map_reserved_primitives = {
    "map-empty", "map-insert", "map-get", "map-not-contains", "map-contains", "map-remove", "map-length"};
inline constexpr std::array<std::string_view, 11> set_reserved_primitives = {
    "set-of",      "set-empty", "set-insert",    "set-not-contains", "set-contains", "set-remove",
    "set-union",   "set-diff",  "set-intersect", "set-get",          "set-length"};
inline constexpr std::array<std::string_view, 14> vec_reserved_primitives = {
    "vec-of",     "vec-append", "vec-empty", "vec-push",   "vec-pop",   "vec-not-contains", "vec-contains",
    "vec-length", "vec-get",    "vec-set",   "vec-remove", "vec-union", "vec-range",        "unstable-vec-map"};
inline constexpr std::array<std::string_view, 2> fn_reserved_primitives = {"unstable-fn", "unstable-app"};
inline constexpr std::array<std::string_view, 25> multiset_reserved_primitives = {
    "multiset-of",
    "multiset-single",
    "multiset-insert",
    "multiset-remove",
    "multiset-remove-swapped",
    "multiset-subtract",
    "multiset-subtract-swapped",
    "multiset-length",
    "multiset-contains",
    "multiset-not-contains",
    "multiset-contains-swapped",
    "multiset-not-contains-swapped",
    "multiset-intersection",
    "multiset-sum",
    "multiset-reset-counts",
    "multiset-pick-max",
    "multiset-count",
    "multiset-sum-multisets",
    "unstable-multiset-map",
    "unstable-multiset-filter",
    "unstable-multiset-filter-not",
    "unstable-multiset-reduce",
    "unstable-multiset-fill-index",
    "unstable-multiset-clear-index",
    "unstable-multiset-flat-map"};

class TypeInfo {
 public:
  // Enters a sort under its own name, or SortAlreadyBound at `span` with
  // nothing changed. The host wraps it with the sort's two registration
  // hooks.
  corvane::Result<corvane::Unit, TypeError> add_sort(SortPtr sort, const Span& span);
  // Enters a presort with its constructor and reserves its primitive names,
  // or SortAlreadyBound at `span` with nothing changed.
  corvane::Result<corvane::Unit, TypeError> add_presort(const std::string& name, PresortConstructor constructor,
                                                        std::span<const std::string_view> reserved_names,
                                                        const Span& span);
  // The presorts of the container sorts (sort/), each with its name table.
  corvane::Result<corvane::Unit, TypeError> add_presort_fn(const Span& span);
  corvane::Result<corvane::Unit, TypeError> add_presort_map(const Span& span);
  corvane::Result<corvane::Unit, TypeError> add_presort_multiset(const Span& span);
  corvane::Result<corvane::Unit, TypeError> add_presort_set(const Span& span);
  corvane::Result<corvane::Unit, TypeError> add_presort_vec(const Span& span);
  // Appends a primitive under its name, after any registered before it.
  void add_primitive(PrimitiveEntry entry);

  SortPtr get_sort_by_name(const std::string& name) const;
  const PresortConstructor* get_presort(const std::string& name) const;
  const FuncType* get_func_type(const std::string& name) const;
  // The primitives registered under `name` in registration order, or null.
  const std::vector<PrimitiveEntry>* get_prims(const std::string& name) const;
  // A registered or reserved primitive name.
  bool is_primitive(const std::string& name) const;
  bool is_global(const std::string& name) const { return global_sorts_.contains(name); }
  // An eq-sort that no declaration marked as not unionable.
  bool is_unionable(const Sort& sort) const;

  // The registered sorts of kind S, in registration order.
  template <class S>
  std::vector<std::shared_ptr<const S>> get_sorts_by_type() const {
    std::vector<std::shared_ptr<const S>> out;
    for (const auto& [name, sort] : sorts_) {
      if (auto typed = std::dynamic_pointer_cast<const S>(sort)) out.push_back(std::move(typed));
    }
    return out;
  }
  // The one sort storing its values as `value_type`; none or several is an
  // internal fault naming `type_name`.
  SortPtr get_sort_by_value_type(std::type_index value_type, std::string_view type_name) const;
  template <class V>
  SortPtr get_sort_by_value_type() const {
    return get_sort_by_value_type(std::type_index(typeid(V)), typeid(V).name());
  }

  const tsl::ordered_map<std::string, SortPtr>& sorts() const { return sorts_; }
  const tsl::ordered_set<std::string>& reserved_primitives() const { return reserved_primitives_; }
  const tsl::ordered_map<std::string, std::vector<PrimitiveEntry>>& primitives() const { return primitives_; }
  tsl::ordered_map<std::string, FuncType>& func_types() { return func_types_; }
  const tsl::ordered_map<std::string, FuncType>& func_types() const { return func_types_; }
  tsl::ordered_map<std::string, SortPtr>& global_sorts() { return global_sorts_; }
  const tsl::ordered_map<std::string, SortPtr>& global_sorts() const { return global_sorts_; }
  tsl::ordered_set<std::string>& non_unionable_sorts() { return non_unionable_sorts_; }
  const tsl::ordered_set<std::string>& non_unionable_sorts() const { return non_unionable_sorts_; }

 private:
  tsl::ordered_map<std::string, PresortConstructor> presorts_;
  tsl::ordered_set<std::string> reserved_primitives_;
  tsl::ordered_map<std::string, SortPtr> sorts_;
  tsl::ordered_map<std::string, std::vector<PrimitiveEntry>> primitives_;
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
