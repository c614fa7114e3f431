// ElementValue: one converted element of instance data: a number, a
// category-label value, or a tuple of elements. Values own their payloads
// and copy whole. Equality compares numbers by value (an integer equals the
// float it converts to, NaN equals NaN) and hashing agrees with it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/number.h"
#include "corvane_model/prim_value.h"
#include "corvane_model/value_hash.h"

namespace corvane::model {

struct ElementValue {
  struct Tuple {
    std::vector<ElementValue> items;
  };
  // Declaration order: Scalar, CategoryLabel, Tuple (the hash discriminant).
  using Variant = std::variant<ast::Number, PrimValue, Tuple>;
  Variant v;

  explicit ElementValue(Variant value) : v(std::move(value)) {}
  // Copying a nested tuple recurses per level and stops with an
  // InternalError when the stack runs low; destruction frees nested tuples
  // without recursion.
  ElementValue(const ElementValue& other);
  ElementValue(ElementValue&&) noexcept = default;
  ElementValue& operator=(const ElementValue& other);
  ElementValue& operator=(ElementValue&&) noexcept = default;
  ~ElementValue();

  static ElementValue scalar(ast::Number n) { return ElementValue(Variant(std::in_place_index<0>, n)); }
  static ElementValue label(PrimValue p) { return ElementValue(Variant(std::in_place_index<1>, std::move(p))); }
  static ElementValue tuple(std::vector<ElementValue> items) {
    return ElementValue(Variant(std::in_place_index<2>, Tuple{std::move(items)}));
  }

  friend bool operator==(const ElementValue& a, const ElementValue& b);
};

// Discriminant, then a number by the number rule, a label as its kind (0
// integer, 1 string) and value, a tuple as its length and its items.
void hash_element_value(HashStream& s, const ElementValue& e);
// A number, an integer label as a JSON integer, a string label as a JSON
// string, a tuple as a JSON array.
void write_json(std::string& out, const ElementValue& e);

// Integer(3), Float(2.5).
void write_number_debug(ast::DebugOut& o, const ast::Number& n);
// Scalar(Integer(3)), CategoryLabel(String("a")), Tuple([..]).
void write_debug(ast::DebugOut& o, const ElementValue& e);

// Stops with an InternalError when nested values would run the C stack
// out; the recursive walks of value types call it per level.
void check_value_nesting_stack();

}  // namespace corvane::model
