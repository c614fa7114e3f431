// Subscript evaluation: a tuple, tensor, jagged array or dictionary
// subscripted by evaluated values, dispatched on the subscript's evidence.
// Tensor subscripts stay lazy (the result shares the subscripted array's
// element function); a subject or subscript stuck on a lambda parameter
// gives a stuck Subscript computation.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_typing/subscript_dict.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// Consumes the subject and the subscripts; failures carry an empty call
// stack.
EvalResult<EvalValue> eval_subscript(const typing::SubscriptDict& dict, EvalValue subject,
                                     std::vector<EvalValue> subscripts);

// The element a subscript names of a tensor or dictionary subject read in
// place, without copying the subject: the value or failure eval_subscript
// gives, when the subject is a dictionary, or a tensor whose subscripts are
// each one position on its own axis, none stuck. Absent otherwise, the
// subscripts then left as they were.
std::optional<EvalResult<EvalValue>> read_element_in_place(const typing::SubscriptDict& dict, const EvalValue& subject,
                                                           std::span<EvalValue> subscripts);

// Whether read_element_in_place reads `count` subscripts of `subject` as
// one element of its own tensor (a dictionary subject aside), so that the
// element is the subject's element function at their positions.
bool reads_tensor_element(const typing::SubscriptDict& dict, const EvalValue& subject, std::size_t count);

// InvalidDictKey with a copy of the only subscript, or a tuple of copies
// of all of them (an empty tuple when there are none).
CompileError invalid_dict_key_error(std::span<const EvalValue> subscripts);

// The positions of a step range: start, start + step, ... while below stop
// (ascending) or above it (descending); an addition that overflows counts
// as reaching stop. Empty unless start lies strictly on the walking side
// of stop. The caller bounds the count (it is |stop - start| / |step|).
std::vector<std::int64_t> slice_positions(std::int64_t start, std::int64_t stop, std::int64_t step, bool descending);

// Shared by the tensor and jagged cases.
//
// A natural subscript: a number (or zero-dimensional tensor or constant
// function) that is a non-negative integral value below 2^64.
EvalResult<std::uint64_t> into_natural_subscript(EvalValue v);
// Impossible "Overflowed subscript: {subscript} exceeds {dims}".
CompileError overflowed_subscript_error(const EvalValue& subscript, std::uint64_t dims);
// The slice a Slice entry requires; another kind fails with the type
// error "Inconsistent types! Operator accepts a slice, but got {kind}", an
// Error value with its own failure.
EvalResult<SliceValue> into_slice_subscript(EvalValue v);

}  // namespace corvane::compiler
