// Conversion of evaluated values into dictionary keys, key and value
// collection from element streams, and lookup by component list.
#include "corvane_zelqa_compiler/operations/dict_key_values.h"

#include <string>
#include <utility>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "support/hasher.h"

namespace corvane::compiler {

std::size_t DictKeyComponentsHash::operator()(const DictKeyComponents& key) const noexcept {
  Hasher h;
  // The length goes in before the components. The hash depends only on the length and the
  // components in order, so equal component lists hash alike.
  h.u64(key.size());
  for (const DictKeyItem& c : key) model::hash_into(h, c);
  return static_cast<std::size_t>(h.finish());
}

Result<DictKeyItem, typing::ConversionError> dict_key_component(EvalValue v) {
  // The kind name is saved first because both conversions below move out of the value, and the
  // refusal message needs it.
  std::string from = v.kind_name();
  if (v.kind() == ValueKind::String) {
    return DictKeyItem::string(std::move(std::get<std::string>(v.variant())));
  }
  // The reason into_integer gives is not the key's: every refusal reads
  // as the value's kind that cannot be a key component.
  auto i = into_integer(std::move(v));
  if (!i.ok()) return err(typing::ConversionError::could_not_convert(std::move(from), "subscript item"));
  return DictKeyItem::integer(i.value());
}

Result<DictKeyComponents, typing::ConversionError> dict_key_of_value(EvalValue v) {
  // A tuple gives one component per item, and any other value a key of one component: the tuple
  // (3, "a") becomes two components, the integer 7 becomes one. An empty tuple gives an empty key.
  if (const TupleValue* t = v.get_if<ValueKind::Tuple>()) {
    DictKeyComponents key;
    key.reserve(t->items().size());
    // The first item that is refused fails the whole key.
    for (const EvalValue& item : t->items()) key.push_back(CORVANE_TRY(dict_key_component(item)));
    return key;
  }
  DictKeyComponents key;
  key.push_back(CORVANE_TRY(dict_key_component(std::move(v))));
  return key;
}

namespace {

// F: void(DictKeyComponents&&), called with each key in order.
template <class F>
EvalResult<Unit> for_each_dict_key(SetIterator elements, F insert) {
  while (std::optional<EvalValue> x = elements.next()) {
    // An element that failed when it was computed keeps its own failure,
    // as a dictionary subscript by such a value does.
    if (const ErrorValue* e = x->get_if<ValueKind::Error>()) return err(CompileError(error_of(*e)));
    auto key = dict_key_of_value(std::move(*x));
    if (!key.ok()) return err(from_conversion_error(std::move(key).error()));
    // Keys are handed over as they are read, so when a later element fails, the target keeps the
    // ones inserted before it.
    insert(std::move(key).value());
  }
  return Unit{};
}

}  // namespace

EvalResult<Unit> collect_dict_keys(SetIterator elements, DictKeySet& target) {
  return for_each_dict_key(std::move(elements), [&target](DictKeyComponents&& key) { target.insert(std::move(key)); });
}

EvalResult<Unit> collect_dict_keys(SetIterator elements, SubscriptSet& target) {
  return for_each_dict_key(std::move(elements),
                           [&target](DictKeyComponents&& key) { target.insert(Subscript(std::move(key))); });
}

// Unlike the key collectors, this one converts nothing, so values of any kind but Error are
// inserted as they are.
EvalResult<Unit> collect_value_set(SetIterator elements, ValueSet& target) {
  while (std::optional<EvalValue> x = elements.next()) {
    if (const ErrorValue* e = x->get_if<ValueKind::Error>()) return err(CompileError(error_of(*e)));
    target.insert(std::move(*x));
  }
  return Unit{};
}

// A primitive key and a tuple key of one component give the same list here, so the stored form is
// lost; dict_find_key recovers it by trying both.
DictKeyComponents dict_key_components(const model::DictKey& key) {
  if (const auto* p = std::get_if<model::PrimValue>(&key.v)) return DictKeyComponents{*p};
  return std::get<model::DictKey::Tuple>(key.v).components;
}

std::optional<model::DictKey> dict_find_key(const DictValue& dict, const DictKeyComponents& key) {
  if (key.size() == 1) {
    // The list [5] is looked up as the primitive 5 and then as a one-component tuple. The list [1,
    // 2] can only be a tuple and skips this step.
    model::DictKey single = model::DictKey::prim(key[0]);
    if (dict.contains_key(single)) return single;
  }
  model::DictKey tuple = model::DictKey::tuple(key);
  if (dict.contains_key(tuple)) return tuple;
  return std::nullopt;
}

bool dict_contains_key(const DictValue& dict, const DictKeyComponents& key) {
  return dict_find_key(dict, key).has_value();
}

std::optional<EvalValue> dict_get_key(const DictValue& dict, const DictKeyComponents& key) {
  std::optional<model::DictKey> stored = dict_find_key(dict, key);
  if (!stored) return std::nullopt;
  // The lookup uses the form dict_find_key found, since the component list alone does not say
  // which one the dictionary answers to.
  return dict.get(*stored);
}

EvalValue dict_key_item_to_value(const DictKeyItem& item) {
  if (const auto* i = std::get_if<std::int64_t>(&item.v)) return EvalValue::constant(ast::Number(*i));
  return EvalValue::string(std::get<std::string>(item.v));
}

EvalValue dict_key_to_value(const DictKeyComponents& key) {
  // One component gives the bare value, not a tuple of one item, so a key made from a one-item
  // tuple does not come back as a tuple. An empty key gives an empty tuple.
  if (key.size() == 1) return dict_key_item_to_value(key[0]);
  std::vector<EvalValue> items;
  items.reserve(key.size());
  for (const DictKeyItem& c : key) items.push_back(dict_key_item_to_value(c));
  return EvalValue::tuple(std::move(items));
}

}  // namespace corvane::compiler
