// BaseSortImpl<S>: a base sort presented to the engine. S is a stateless
// description: its name (kName), its debug name (kDebugName), its value
// type (ValueType, registered with BaseValues and matched by
// TypeInfo::get_sort_by_value_type), its primitive registration and the
// term of one of its values (reconstruct_leaf). Everything else is the
// same for every base sort.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/front_end/front_end_host.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/sort.h"

namespace sarvik {

template <class S>
class BaseSortImpl final : public Sort {
 public:
  using ValueType = typename S::ValueType;

  std::string name() const override { return S::kName; }
  ColumnType column_type(const BaseValues& base_values) const override {
    return ColumnType::base(base_values.get_ty<ValueType>());
  }
  // A host without a backend stores no values.
  void register_backend_type(FrontEndHost& host) const override {
    if (Database* db = host.backend_database()) db->base_values().register_type<ValueType>();
  }
  bool is_eq_sort() const override { return false; }
  std::optional<std::type_index> value_type() const override { return std::type_index(typeid(ValueType)); }
  void register_primitives(FrontEndHost& host) const override { S::register_primitives(host); }
  TermId reconstruct_termdag_leaf(const BaseValues& base_values, Value value, TermDag& termdag) const override {
    return S::reconstruct_leaf(base_values, value, termdag);
  }
  std::string debug_string() const override { return std::string("BaseSortImpl(") + S::kDebugName + ")"; }
};

template <class S>
SortPtr make_base_sort() {
  return std::make_shared<BaseSortImpl<S>>();
}

// "Unit", "String", "bool", "i64", "f64", "BigInt", "BigRat": the order in
// which an engine adds them, each sort's primitives naming only sorts
// before it; their value types get the base-value ids 0 to 6.
std::vector<SortPtr> builtin_base_sorts();

}  // namespace sarvik
