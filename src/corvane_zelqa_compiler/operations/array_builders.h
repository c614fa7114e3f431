// Builders of delayed containers from values the evaluator already holds:
// one-axis arrays and one-level jagged arrays over a vector of values, the
// stacking of equal-shaped arrays into one array of higher rank, the
// nesting of jagged arrays one level deeper, and the compiler errors of
// the array layers' failures.
#pragma once

#include <vector>

#include "corvane_model/delayed_array_error.h"
#include "corvane_model/delayed_jagged_array.h"
#include "corvane_model/jagged_array_error.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// Shape [n]; element i is a copy of value i. The values move into storage
// that every copy of the array shares; nothing is computed.
TensorValue delayed_array_from_values(std::vector<EvalValue> values);

// One level over the values: Node(n) at the root, Leaf at [i] for i < n,
// Empty anywhere else.
JaggedValue delayed_jagged_array_from_values(std::vector<EvalValue> values);

// The parts as the rows of one array: shape [n] followed by the parts'
// common shape, elements read on demand from the parts. No parts give
// shape [0]. Parts of different shapes fail with the TensorError of the
// first part that differs from the first one.
EvalResult<TensorValue> stack_tensor_values(std::vector<TensorValue> parts);

// The parts as the children of a new root, one level deeper (no parts: one
// level, no children). Parts of different depths are not a failure of the
// caller: the result is an Error value holding the JaggedArrayError that
// lists every part's depth, with an empty call stack.
EvalValue nest_jagged_values(std::vector<JaggedValue> parts);

// The array layers' failures as compiler errors with an empty call stack.
CompileError tensor_error_to_compile_error(model::DelayedArrayError e);
CompileError jagged_array_error_to_compile_error(model::JaggedArrayError e);
// The too-deep refusal of the jagged layer travels as its ConversionError.
CompileError jagged_stack_error_to_compile_error(model::JaggedStackError e);

}  // namespace corvane::compiler
