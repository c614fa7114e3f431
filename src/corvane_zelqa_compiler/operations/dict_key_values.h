// Dictionary keys from evaluated values: the conversion of a value into a
// key (a list of integer-or-string components), the insertion-ordered key
// set, the collection of keys and of plain values from element streams, and
// the lookup of a dictionary of instance data by a component list.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <tsl/ordered_set.h>

#include "corvane_model/prim_value.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/domains/dict_keys_domain.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/value_set.h"
#include "support/result.h"

namespace corvane::compiler {

// One key component: a 64-bit signed integer or a string.
using DictKeyItem = model::PrimValue;
// A key: one component for a dictionary indexed by single values, one per
// tuple position for a dictionary indexed by tuples.
using DictKeyComponents = std::vector<DictKeyItem>;

struct DictKeyComponentsHash {
  std::size_t operator()(const DictKeyComponents& key) const noexcept;
};

// Keys in the order of their first insertion; a key inserted again keeps
// its first position. Walking it is deterministic.
using DictKeySet = tsl::ordered_set<DictKeyComponents, DictKeyComponentsHash>;

// A string gives a string component; any other value one that reads as an
// integer (an integer, an integral float, a zero-dimensional tensor or a
// constant function holding one). Anything else fails with
// "Could not convert value from {kind} to subscript item".
Result<DictKeyItem, typing::ConversionError> dict_key_component(EvalValue v);

// A tuple gives one component per item, in order (an item that is itself a
// tuple fails); any other value gives a key of one component.
Result<DictKeyComponents, typing::ConversionError> dict_key_of_value(EvalValue v);

// Takes every element of the stream as a key into `target`. The first
// element that is no key stops the collection with the ConversionError as
// a compiler error with an empty call stack, except an Error element, which
// stops it with the failure it carries, unchanged; the keys inserted
// before it remain in `target`. The stream is released in both cases.
EvalResult<Unit> collect_dict_keys(SetIterator elements, DictKeySet& target);
// The same, each key kept as the subscript of its components.
EvalResult<Unit> collect_dict_keys(SetIterator elements, SubscriptSet& target);

// Inserts every element of the stream into `target` (an element equal to
// one present is dropped). The first Error element stops the collection
// with the failure it carries; later elements are never taken.
EvalResult<Unit> collect_value_set(SetIterator elements, ValueSet& target);

// The components of a key of instance data: a single key is one
// component, a tuple key one per item.
DictKeyComponents dict_key_components(const model::DictKey& key);

// The stored key that a component list addresses. The keys of one
// dictionary all have one form, so one component matches a single key or a
// one-item tuple key, and several components match a tuple key. Nothing
// when the dictionary holds no such key.
std::optional<model::DictKey> dict_find_key(const DictValue& dict, const DictKeyComponents& key);
bool dict_contains_key(const DictValue& dict, const DictKeyComponents& key);
std::optional<EvalValue> dict_get_key(const DictValue& dict, const DictKeyComponents& key);

// A key as a value: one component is an integer constant or a string, more
// (or none) a tuple of them.
EvalValue dict_key_to_value(const DictKeyComponents& key);
EvalValue dict_key_item_to_value(const DictKeyItem& item);

}  // namespace corvane::compiler
