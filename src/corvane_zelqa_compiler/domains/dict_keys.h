// DictKeys: the key domain of a dictionary-keyed decision variable with
// the kind of each key position; shared, never changed once built.
#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_zelqa_compiler/domains/dict_keys_domain.h"
#include "support/symbol.h"

namespace corvane::compiler {

namespace subscript_element_type {
struct Int {
  friend bool operator==(Int, Int) = default;
};
struct String {
  friend bool operator==(String, String) = default;
};
struct CategoryLabel {
  Symbol name;  // the label set
  friend bool operator==(CategoryLabel, CategoryLabel) = default;
};
}  // namespace subscript_element_type

// The kind of one key position.
struct SubscriptElementType {
  std::variant<subscript_element_type::Int, subscript_element_type::String, subscript_element_type::CategoryLabel> v;

  static SubscriptElementType integer() { return {subscript_element_type::Int{}}; }
  static SubscriptElementType string() { return {subscript_element_type::String{}}; }
  static SubscriptElementType category_label(Symbol name) { return {subscript_element_type::CategoryLabel{name}}; }
  friend bool operator==(const SubscriptElementType&, const SubscriptElementType&) = default;
};

// Int; String; CategoryLabel("Colour").
void write_debug(ast::DebugOut& o, const SubscriptElementType& t);

struct DictKeys {
  std::vector<SubscriptElementType> elem_type;  // one per key position
  DictKeysDomain entries;

  // The keys of a domain with the kinds of their positions: a product's
  // follow its components; an explicit domain's follow its first key (none
  // without keys).
  static DictKeys make(DictKeysDomain domain);
};

// DictKeys { entries: .., elem_type: [..] }.
void write_debug(ast::DebugOut& o, const DictKeys& k);

}  // namespace corvane::compiler
