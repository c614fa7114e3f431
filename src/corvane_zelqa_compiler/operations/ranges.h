// range(start, stop, step) over 64-bit integers, as a set of a lazy
// one-axis array: the element count is found without overflow and element i
// is computed when it is read, so a long span costs no memory. Also the set
// of a category label's labels.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// The number of elements of start, start+step, ... before stop (stop
// excluded); an element past the 64-bit range ends the sequence. step != 0.
std::uint64_t range_count(std::int64_t start, std::int64_t stop, std::int64_t step);

// A Set value holding FromTensor of the range's elements. Each operand must
// be an integer Constant; a zero step fails.
EvalResult<EvalValue> eval_range(EvalValue start, EvalValue stop, EvalValue step);

// A label is an integer or a text.
using LabelValue = std::variant<std::int64_t, std::string>;
// The labels, in the given order, as a one-axis array of values.
TensorValue collect_label_values(const std::vector<LabelValue>& labels);

}  // namespace corvane::compiler
