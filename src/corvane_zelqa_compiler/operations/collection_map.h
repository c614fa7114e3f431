// Evaluation of the collection operations that apply a lambda or shift
// elements: map over tensors, jagged arrays and sets, filter, flat_map and
// roll. Each returns a lazy container (the lambda runs whenever an element
// is read, each time it is read) or, when an operand is stuck on a lambda
// parameter, the operation recorded as a Neutral value with its side.
#pragma once

#include <cstdint>
#include <optional>

#include "corvane_typing/array_evidence.h"
#include "corvane_typing/collection_evidence.h"
#include "corvane_typing/set_dict.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// Dispatches on the evidence: a tensor, a jagged array or a set.
EvalResult<EvalValue> eval_map(const typing::FunctorDict& dict, EvalValue func, EvalValue collection);
EvalResult<EvalValue> eval_map_tensor(EvalValue func, EvalValue collection);
EvalResult<EvalValue> eval_map_jagged(EvalValue func, EvalValue collection);
EvalResult<EvalValue> eval_map_set(EvalValue func, EvalValue collection, const typing::SetDict& dict);

EvalResult<EvalValue> eval_filter(EvalValue predicate, EvalValue collection, const typing::FilterDict& dict);
EvalResult<EvalValue> eval_flat_map(EvalValue func, EvalValue collection, const typing::FlatMapDict& dict);

// Element i along the axis reads element (i - offset) mod n. The axis
// defaults to the last one; an array without axes, or an axis beyond the
// last, is returned unchanged.
EvalResult<EvalValue> eval_roll(EvalValue array, EvalValue offset, std::optional<std::uint64_t> axis);

}  // namespace corvane::compiler
