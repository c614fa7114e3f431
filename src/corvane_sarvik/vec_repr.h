// VecRepr: how a list sort writes a list of elements as an engine term,
// and the list sorts in use. The list form chains cons cells ending in a
// nil call; the vector form wraps an engine vector in the constructor "Mk"
// followed by the list sort's name.
#pragma once

#include <array>
#include <string>

namespace corvane::sarvik_conversion {

struct ListConstructors {
  std::string nil;
  std::string cons;

  friend bool operator==(const ListConstructors&, const ListConstructors&) = default;
};

class VecRepr {
 public:
  static VecRepr list(ListConstructors constructors) { return VecRepr(std::move(constructors)); }
  static VecRepr vec() { return VecRepr(); }

  bool is_list() const { return is_list_; }
  // The nil and cons names of the list form; empty for the vector form.
  const ListConstructors& constructors() const { return constructors_; }

  friend bool operator==(const VecRepr&, const VecRepr&) = default;

 private:
  VecRepr() = default;
  explicit VecRepr(ListConstructors constructors) : is_list_(true), constructors_(std::move(constructors)) {}

  bool is_list_ = false;
  ListConstructors constructors_;
};

struct ListSort {
  std::string name;
  VecRepr repr;
};

// The list sorts: "Exprs" and "Conditions" in the list form (their nil and
// cons constructors are the sort name after "Nil" and "Cons"); "ArrayDims",
// "Types", "ExprPairs", "Strs" and "SubscriptStyles" in the vector form.
const ListSort& exprs_list_sort();
const ListSort& conditions_list_sort();
const ListSort& array_dims_list_sort();
const ListSort& types_list_sort();
const ListSort& expr_pairs_list_sort();
const ListSort& strs_list_sort();
const ListSort& subscript_styles_list_sort();
// All seven, in that order.
const std::array<const ListSort*, 7>& list_sorts();

}  // namespace corvane::sarvik_conversion
