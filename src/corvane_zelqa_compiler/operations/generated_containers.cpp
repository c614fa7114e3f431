// genarray and gendict on evaluated operands.
#include "corvane_zelqa_compiler/operations/generated_containers.h"

#include <limits>
#include <string>
#include <utility>

#include "corvane_model/delayed_dict.h"
#include "corvane_model/element_fn.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/to_set.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

EvalValue generated_position(std::uint64_t p) {
  // Positions are unsigned but the lambda's integers are signed 64-bit; beyond 2^63 - 1 the cast
  // below would no longer keep the value.
  if (p > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    throw InternalError("an array position beyond the integers was passed to a generating lambda");
  return EvalValue::constant(ast::Number(static_cast<std::int64_t>(p)));
}

// What the lambda of genarray receives for an index.
EvalValue index_argument(model::IndexView index) {
  // Index [4] is passed as the integer 4, index [1, 2] as the tuple (1, 2), and the index of an
  // array without axes as the empty tuple.
  if (index.size() == 1) return generated_position(index[0]);
  std::vector<EvalValue> items;
  items.reserve(index.size());
  for (std::uint64_t p : index) items.push_back(generated_position(p));
  return EvalValue::tuple(std::move(items));
}

// The stored form of a key: a single key for one component, a tuple key
// for any other number of components.
model::DictKey stored_key(const DictKeyComponents& key) {
  if (key.size() == 1) return model::DictKey::prim(key[0]);
  return model::DictKey::tuple(key);
}

}  // namespace

EvalResult<EvalValue> eval_gen_array(EvalValue func, std::vector<std::uint64_t> shape) {
  model::ArrayDims dims(shape.begin(), shape.end());
  Lambda fun = CORVANE_TRY(into_lambda(std::move(func)));
  // Taken before the call below, which moves dims away while the closure still needs the number of
  // axes.
  const std::size_t ndim = dims.size();
  return EvalValue::tensor(
      TensorValue::from_fn(std::move(dims), [fun = std::move(fun), ndim](model::IndexView index) -> EvalValue {
        // Comes before the lambda is applied, because its body may read other generated arrays and
        // so nest these calls.
        model::check_element_call_stack();
        if (index.size() != ndim)
          throw InternalError("a generated array was read at an index of " + std::to_string(index.size()) +
                              " positions; it has " + std::to_string(ndim) + " axes");
        return fun.apply(index_argument(index));
      }));
}

model::DelayedArray<model::DictKey> key_array(std::span<const std::uint64_t> shape, SharedDictKeySet keys) {
  model::ArrayDims dims(shape.begin(), shape.end());
  return model::DelayedArray<model::DictKey>::from_fn(
      std::move(dims), [keys = std::move(keys)](model::IndexView index) -> model::DictKey {
        const DictKeySet& set = keys->value;
        // The bound is the size of the key set, not the given shape, so a shape longer than the
        // set shows up only when a position past the last key is read. It must hold before nth is
        // dereferenced.
        if (index.empty() || index[0] >= set.size())
          throw InternalError("a key of a generated dictionary was read outside its key set");
        return stored_key(*set.nth(static_cast<std::size_t>(index[0])));
      });
}

EvalResult<EvalValue> eval_gen_dict(const typing::SetDict& dict, EvalValue key_set, EvalValue func) {
  // A failure in converting, iterating or collecting the keys is returned before func is
  // converted, so it wins over func not being a lambda.
  SetValue set = CORVANE_TRY(eval_to_set(dict, std::move(key_set)));
  SetIterator elements = CORVANE_TRY(iter(std::move(set)));
  DictKeySet collected;
  CORVANE_TRY(collect_dict_keys(std::move(elements), collected));
  // The key array and both closures below hold this one set, so they agree on which keys exist and
  // keep it alive as long as the dictionary needs it.
  SharedDictKeySet keys = model::make_shared_value(std::move(collected));
  Lambda fun = CORVANE_TRY(into_lambda(std::move(func)));

  // Counted after duplicates are dropped: the keys 3, 1, 3 give a count of 2 and the key array [3,
  // 1].
  const std::uint64_t count = keys->value.size();
  const std::uint64_t shape[] = {count};
  auto contains = model::make_key_fn<bool>([keys](const model::DictKey& key) {
    return keys->value.contains(dict_key_components(key));
  });
  auto get = model::make_key_fn<EvalValue>([keys, fun = std::move(fun)](const model::DictKey& key) -> EvalValue {
    model::check_element_call_stack();
    DictKeyComponents components = dict_key_components(key);
    // The value function tests membership itself, since the lambda would otherwise run on a key
    // outside the set and give a value for it.
    if (!keys->value.contains(components))
      throw InternalError("a generated dictionary was asked for a key it does not hold");
    return fun.apply(dict_key_to_value(components));
  });
  return EvalValue::dict(DictValue(key_array(shape, keys), std::move(contains), std::move(get)));
}

}  // namespace corvane::compiler
