// KeyComponentDomain: the values one key position of a product key domain
// ranges over: the naturals below a count, a set of literal strings, or the
// labels of a category label.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "corvane_ast/type.h"
#include "corvane_model/category_label.h"
#include "corvane_zelqa_compiler/domains/subscript.h"

namespace corvane::compiler {

namespace key_component {
// The integers 0 to n - 1.
struct RangeNat {
  std::uint64_t n = 0;
};
// The strings of the set, in its order.
struct Literal {
  ast::Variants variants;
};
// The labels of a category label, in their order; shared with the
// compiler's category-label values.
struct CategoryLabel {
  std::shared_ptr<const model::CategoryLabelDef> def;
};
}  // namespace key_component

struct KeyComponentDomain {
  std::variant<key_component::RangeNat, key_component::Literal, key_component::CategoryLabel> v;

  static KeyComponentDomain range_nat(std::uint64_t n) { return {key_component::RangeNat{n}}; }
  static KeyComponentDomain literal(ast::Variants variants) { return {key_component::Literal{std::move(variants)}}; }
  // A missing definition is an internal error.
  static KeyComponentDomain category_label(std::shared_ptr<const model::CategoryLabelDef> def);

  // The number of values: n, the number of strings, the number of labels.
  std::uint64_t size() const;
  // The value at a position, or nothing at or past the size.
  std::optional<SubscriptElement> element_at(std::uint64_t position) const;
  // The position of a value, or nothing when the value is not one of the
  // component's. A string looked up in a literal set is interned.
  std::optional<std::uint64_t> position(const SubscriptElement& e) const;

  // "3"; "{p, q}"; "`Colour`". Returns false when a write failed.
  bool fmt(ast::TextSink& out) const;
  std::string display() const;
};

// RangeNat(3); Literal(Variants({"a", "b"})); CategoryLabel(CategoryLabelDef { .. }).
void write_debug(ast::DebugOut& o, const KeyComponentDomain& c);

}  // namespace corvane::compiler
