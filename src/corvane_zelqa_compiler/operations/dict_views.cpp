// keys(), values() and items() of dictionary values.
#include "corvane_zelqa_compiler/operations/dict_views.h"

#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/operations/dict_key_values.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"

namespace corvane::compiler {

namespace {

using ast::DictOpKind;

// Going through the component list makes a one-item tuple key come out as the bare item, like a
// single key, while a key of 3 and "a" becomes a two-item tuple.
EvalValue key_value(const model::DictKey& key) { return dict_key_to_value(dict_key_components(key)); }

// The element functions of the three views. Each captures what it reads
// of the dictionary by share; nothing is copied per element but the key.
struct DictKeyValue {
  EvalValue operator()(model::DictKey&& key) const { return key_value(key); }
};
struct DictValueOfKey {
  DictValue dict;
  EvalValue operator()(model::DictKey&& key) const { return dict.get(key); }
};
struct DictItemPair {
  DictValue dict;
  EvalValue operator()(model::DictKey&& key) const {
    std::vector<EvalValue> pair;
    pair.reserve(2);
    // `key` is a named reference and so an lvalue: it is only read here and must stay intact,
    // because the lookup on the next line needs it. The order fixes the key as item 0 and the
    // value as item 1.
    pair.push_back(key_value(key));
    pair.push_back(dict.get(key));
    return EvalValue::tuple(std::move(pair));
  }
};

EvalValue view_set(TensorValue elements) { return EvalValue::set(set::from_tensor(std::move(elements))); }

}  // namespace

EvalResult<EvalValue> eval_dict_op(EvalValue operand, DictOpKind op) {
  if (operand.kind() == ValueKind::Neutral) return EvalValue::neutral(fv::dict_op(std::move(operand), op));
  DictValue dict = CORVANE_TRY(into_dict(std::move(operand)));
  // The keys array is taken as a separate object before the switch, since the values and items
  // cases move `dict` into their element function while the array is being mapped.
  model::DelayedArray<model::DictKey> keys = dict.keys().clone();
  switch (op) {
    case DictOpKind::Keys:
      return view_set(std::move(keys).template map<EvalValue>(DictKeyValue{}));
    case DictOpKind::Values:
      return view_set(std::move(keys).template map<EvalValue>(DictValueOfKey{std::move(dict)}));
    case DictOpKind::Items:
      return view_set(std::move(keys).template map<EvalValue>(DictItemPair{std::move(dict)}));
  }
  // The switch has no default, so this is reached only by an operator outside the three cases, and
  // it throws instead of returning an error result.
  throw InternalError("unknown dictionary view");
}

}  // namespace corvane::compiler
