// Dictionary key checks against declared key types.
#include "corvane_zelqa_compiler/construction/dict_key_checks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/key_types.h"

namespace corvane::compiler {

using model::PrimValue;
using typing::ConversionError;

namespace {

// An integer in decimal, a text as itself.
std::string key_text(const PrimValue& p) {
  // A primitive value holds either an integer or a text, so once the integer test fails the text
  // can be taken directly.
  if (const auto* i = std::get_if<std::int64_t>(&p.v)) return std::to_string(*i);
  return std::get<std::string>(p.v);
}

std::string sorted_joined(std::vector<std::string> texts) {
  // Sorting keeps the message the same whatever order the container yields. The comparison is on
  // text, not on numbers, so the labels 9 and 10 are listed as "10, 9". The vector is taken by
  // value, so the caller's order is untouched.
  std::sort(texts.begin(), texts.end());
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += texts[i];
  }
  return out;
}

std::string sorted_names(const ast::Variants& names) {
  std::vector<std::string> texts;
  texts.reserve(names.size());
  for (Symbol s : names) texts.push_back(s.to_string());
  return sorted_joined(std::move(texts));
}

// The range is wrapped as a key element so that messages show it the way key types are displayed.
std::string bound_text(const model::key::RangeNat& r) { return model::PartialKeyElement{r}.display(); }

KeyCheck check_range(const model::key::RangeNat& r, const PrimValue& key) {
  if (const auto* i = std::get_if<std::int64_t>(&key.v)) {
    if (*i >= 0) return std::monostate{};
    return err(ConversionError::value_out_of_range(std::to_string(*i), "Natural number less than " + bound_text(r)));
  }
  // A key of the wrong kind is a conversion error, while a negative integer such as -1 is a value
  // out of range, so callers can tell the two apart.
  return err(ConversionError::could_not_convert("key `" + key_text(key) + "`",
                                                "natural number less than " + bound_text(r)));
}

KeyCheck check_string(const PrimValue& key) {
  // Any text passes, the empty one included; no set of allowed values applies to this element.
  if (!key.is_integer()) return std::monostate{};
  return err(ConversionError::could_not_convert("integer key `" + key_text(key) + "`", "string key"));
}

KeyCheck check_literal(const model::key::Literal& l, const PrimValue& key) {
  // Integers must be turned away first, because the lookup below takes the text out of the key and
  // would throw on an integer.
  if (key.is_integer()) {
    return err(ConversionError::could_not_convert("integer key `" + key_text(key) + "`",
                                                  "string key in [" + sorted_names(l.variants) + "]"));
  }
  // The variants are symbols, so the text is interned before the lookup. A text that is not among
  // them is out of range, and the message lists the allowed names in sorted order.
  if (l.variants.contains(Symbol::intern(std::get<std::string>(key.v)))) return std::monostate{};
  return err(ConversionError::value_out_of_range(key_text(key), "one of " + sorted_names(l.variants)));
}

KeyCheck check_label(const model::key::CategoryLabel& c, const CategoryLabelTable& labels, const PrimValue& key) {
  auto it = labels.find(c.name);
  // A label missing from the table and one present with a null definition are reported alike, as
  // undefined. This test must stay ahead of the dereference below.
  if (it == labels.end() || it->second == nullptr) {
    return err(ConversionError::could_not_convert("key `" + key_text(key) + "`",
                                                  "category label key for undefined label `" + c.name.to_string() +
                                                      "`"));
  }
  const model::CategoryLabelSet& values = it->second->labels;
  if (values.count(key) != 0) return std::monostate{};
  // The list of allowed values is only put together once the key has failed, so a matching key
  // costs no more than the lookup.
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const PrimValue& p : values) texts.push_back(key_text(p));
  return err(ConversionError::value_out_of_range(key_text(key), "one of " + sorted_joined(std::move(texts))));
}

template <class Element>
std::string element_text(const Element& e) {
  return e.display();
}

// One body serves total and partial key types; the element type decides which check_key_component
// overload is called for each component.
template <class Element>
KeyCheck check_key_type(const model::KeyTypeOf<Element>& type, const CategoryLabelTable& labels,
                        const model::DictKey& key) {
  if (const auto* prim = std::get_if<typename model::KeyTypeOf<Element>::Prim>(&type.v)) {
    if (const auto* component = std::get_if<PrimValue>(&key.v)) {
      return check_key_component(prim->element, labels, *component);
    }
    // A tuple key never matches a primitive type, not even a tuple with one component: it is not
    // unwrapped.
    return err(ConversionError::could_not_convert("tuple key `" + key.display() + "`",
                                                  "primitive key of type " + element_text(prim->element)));
  }
  const auto& elements = std::get<typename model::KeyTypeOf<Element>::Tuple>(type.v).elements;
  const auto* tuple = std::get_if<model::DictKey::Tuple>(&key.v);
  // The null test comes first, so the size is read only from a real tuple. A primitive key and a
  // tuple of the wrong length share one message: against a type with 2 elements, a key with 3
  // components is told that a tuple key with 2 components is needed. The equal sizes also keep the
  // indexing below in range.
  if (tuple == nullptr || tuple->components.size() != elements.size()) {
    return err(ConversionError::could_not_convert("key " + ast::debug(key),
                                                  "tuple key with " + std::to_string(elements.size()) +
                                                      " components"));
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    KeyCheck r = check_key_component(elements[i], labels, tuple->components[i]);
    // The first component that fails ends the check and its error is returned unchanged, without
    // saying which position it came from.
    if (!r.ok()) return r;
  }
  return std::monostate{};
}

}  // namespace

KeyCheck check_key_component(const model::TotalKeyElement& element, const CategoryLabelTable& labels,
                             const PrimValue& key) {
  // Total elements are turned into partial ones so that the rules live in a single place. The
  // temporary lasts until the call returns, and the result does not refer to it.
  return check_key_component(element.to_partial(), labels, key);
}

KeyCheck check_key_component(const model::PartialKeyElement& element, const CategoryLabelTable& labels,
                             const PrimValue& key) {
  // The branch is picked at compile time from the element's type. The last branch has no test of
  // its own and takes category labels, so a new kind of element needs its own branch ahead of it.
  return std::visit(
      [&](const auto& e) -> KeyCheck {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, model::key::Scalar>) {
          // Scalar kinds are judged by the model's own check; the label table is used only by the
          // category label branch.
          return model::check_key_scalar_kind(e.kind, key);
        } else if constexpr (std::is_same_v<E, model::key::RangeNat>) {
          return check_range(e, key);
        } else if constexpr (std::is_same_v<E, model::key::String>) {
          return check_string(key);
        } else if constexpr (std::is_same_v<E, model::key::Literal>) {
          return check_literal(e, key);
        } else {
          return check_label(e, labels, key);
        }
      },
      element.v);
}

KeyCheck check_dict_key(const model::TotalKeyType& type, const CategoryLabelTable& labels,
                        const model::DictKey& key) {
  return check_key_type(type, labels, key);
}

KeyCheck check_dict_key(const model::PartialKeyType& type, const CategoryLabelTable& labels,
                        const model::DictKey& key) {
  return check_key_type(type, labels, key);
}

KeyCheck check_dict_key(const model::TotalDictKeySpec& spec, const CategoryLabelTable& labels,
                        const model::DictKey& key) {
  // A spec carries its key type either with an expression or on its own. With an expression, the
  // key is compared with the expression's key type only; the expression is not evaluated here.
  if (const auto* e = std::get_if<model::TotalDictKeySpec::Expr>(&spec.v)) {
    return check_key_type(e->expr.key_type, labels, key);
  }
  return check_key_type(std::get<model::TotalDictKeySpec::Type>(spec.v).key_type, labels, key);
}

KeyCheck check_dict_key(const model::PartialDictKeySpec& spec, const CategoryLabelTable& labels,
                        const model::DictKey& key) {
  // The same two forms as for a total spec, read from the partial spec's own alternatives.
  if (const auto* e = std::get_if<model::PartialDictKeySpec::Expr>(&spec.v)) {
    return check_key_type(e->expr.key_type, labels, key);
  }
  return check_key_type(std::get<model::PartialDictKeySpec::Type>(spec.v).key_type, labels, key);
}

}  // namespace corvane::compiler
