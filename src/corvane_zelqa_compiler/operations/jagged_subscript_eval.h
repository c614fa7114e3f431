// Jagged-array subscripts: the subscript values converted into the items
// of a jagged subscript (a fixed position, a slice, a whole level), and the
// lazy subscripted view or the element it reaches.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "corvane_model/jagged_subscript.h"
#include "corvane_typing/subscript_dict.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// One converted subscript: Fixed (a position), a slice, or All.
using AxisOp = model::JaggedSubscript;

// Consumes the subject and the subscripts; failures carry an empty call
// stack. A fixed position missing in a node it applies to, or more items
// than levels, is JaggedSubscriptOutOfBound with the subscripts.
EvalResult<EvalValue> eval_jagged_subscript(const typing::ArraySubscriptDict& shape, EvalValue subject,
                                            std::vector<EvalValue> subscripts);

// SingleIndex: a natural position; TakeAll: All; TakeImage along a set:
// the one-position slice n..n+1; TakeImage with a slice: its bounds (start
// and stop natural, step an integer other than 0), All when it has none.
EvalResult<AxisOp> subscript_to_axis_op(typing::AxisIndexDict entry, EvalValue subscript);

// One operation per axis entry, All where no subscript is left; a
// subscript beyond the entries is the internal error "Overflowed
// subscript: {subscript} exceeds {depth}". Converts copies.
EvalResult<std::vector<AxisOp>> collect_axis_ops(std::uint64_t depth, std::span<const typing::AxisIndexDict> entries,
                                                 std::span<const EvalValue> subscripts);

}  // namespace corvane::compiler
