// Evaluation of genarray and gendict: a tensor defined by a lambda of the
// index, and a dictionary defined by a key set and a lambda of the key.
// Nothing is computed when they are built except the key set of gendict,
// which is enumerated completely; every read of an element or a value runs
// the lambda again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "corvane_model/delayed_array.h"
#include "corvane_model/prim_value.h"
#include "corvane_model/shared_value.h"
#include "corvane_typing/set_dict.h"
#include "corvane_zelqa_compiler/operations/dict_key_values.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// The key set of a generated dictionary, shared by its key array, its
// membership test and its value function.
using SharedDictKeySet = model::Shared<DictKeySet>;

// A tensor of the given shape whose element at an index is the lambda
// applied to the index: a plain integer with one axis, otherwise a tuple of
// integers (the empty tuple without axes).
EvalResult<EvalValue> eval_gen_array(EvalValue func, std::vector<std::uint64_t> shape);

// A dictionary over the distinct keys of the set, in order of their first
// occurrence, whose value at a key is the lambda applied to the key as a
// value. The key set is enumerated before the function is looked at.
EvalResult<EvalValue> eval_gen_dict(const typing::SetDict& dict, EvalValue key_set, EvalValue func);

// The keys as a one-axis array of the given shape: element [i] is key i
// (a single key for one component, a tuple key otherwise).
model::DelayedArray<model::DictKey> key_array(std::span<const std::uint64_t> shape, SharedDictKeySet keys);

}  // namespace corvane::compiler
