// Element functions of arrays whose elements can be computed without a
// call: numbers stored in a buffer, and decision variables numbered in
// row-major order. Each is an ordinary element function for everyone
// else; a reader that finds one by direct_elements() may compute the
// element at an index itself, with the same result as the call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "corvane_model/numeric_storage.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// What an element at row-major position p is: the stored number p (an
// integer or a float, by which of the two spans is set), or the variable
// first_variable + p.
struct DirectElements {
  std::span<const std::int64_t> integers = {};
  std::span<const double> floats = {};
  std::optional<DecisionVarId> first_variable = std::nullopt;
};

// The stored numbers as constants; the array shares the buffer.
TensorValue stored_numbers_array(model::NumericStorage storage);
// The variables first, first + 1, ... over `shape` in row-major order.
TensorValue variable_run_array(model::ArrayDims shape, DecisionVarId first);

// How the elements of `array` are computed, when its element function is
// one of the two above.
std::optional<DirectElements> direct_elements(const TensorValue& array);

}  // namespace corvane::compiler
