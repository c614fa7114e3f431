// The position kinds of key domains and the debug forms of DictKeys.
#include "corvane_zelqa_compiler/domains/dict_keys.h"

#include <utility>

#include "support/overloaded.h"

namespace corvane::compiler {

// Derives the kind of each key position from a key domain, stores the two together and prints
// them. A product states its kinds through its components, while an explicit domain has to be
// judged by its keys.
DictKeys DictKeys::make(DictKeysDomain domain) {
  DictKeys keys;
  if (const auto* p = std::get_if<dict_keys_domain::Product>(&domain.v)) {
    keys.elem_type.reserve(p->components.size());
    for (const auto& c : p->components) {
      keys.elem_type.push_back(std::visit(
          Overloaded{
              [](const key_component::RangeNat&) { return SubscriptElementType::integer(); },
              [](const key_component::Literal&) { return SubscriptElementType::string(); },
              [](const key_component::CategoryLabel& l) { return SubscriptElementType::category_label(l.def->name); },
          },
          c.v));
    }
  } else {
    const auto& c = std::get<dict_keys_domain::Concrete>(domain.v);
    // An empty set has no first key to read, so `elem_type` then stays empty.
    if (!c.entries.empty()) {
      for (const auto& e : c.entries.begin()->elements) {
        // Explicit keys give only two kinds, as anything but an integer counts as a string: a
        // first key (1, "a") yields [Int, String]. Later keys are not consulted.
        keys.elem_type.push_back(e.is_integer() ? SubscriptElementType::integer() : SubscriptElementType::string());
      }
    }
  }
  // Moved last, because `p` and `c` above refer into `domain`.
  keys.entries = std::move(domain);
  return keys;
}

void write_debug(ast::DebugOut& o, const SubscriptElementType& t) {
  std::visit(Overloaded{
                 [&](subscript_element_type::Int) { o.unit("Int"); },
                 [&](subscript_element_type::String) { o.unit("String"); },
                 [&](subscript_element_type::CategoryLabel l) { ast::write_tuple(o, "CategoryLabel", l.name); },
             },
             t.v);
}

void write_debug(ast::DebugOut& o, const DictKeys& k) {
  o.record("DictKeys").field("entries", k.entries).field("elem_type", k.elem_type).finish();
}

}  // namespace corvane::compiler
