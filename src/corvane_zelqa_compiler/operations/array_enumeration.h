// Evaluation of the structural views of tensors and jagged arrays: rows()
// (an array of its rows), indices() (the set of its valid indices) and
// ndenumerate() (every element paired with its index). The operand's
// elements are computed only when a result element is read.
#pragma once

#include "corvane_typing/array_evidence.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"

namespace corvane::compiler {

// The rows of the operand as a one-axis array (the caller wraps it as a
// Tensor value): a zero-dimensional operand gives [its element], a
// one-dimensional one itself (a regular one-level jagged array as a dense
// vector), a deeper one its rows as Tensor or JaggedArray values. An
// operand that contradicts the evidence is an internal error.
EvalResult<TensorValue> eval_rows(const typing::RowsDict& dict, EvalValue value);

// The set of the operand's indices (a FromTensor set; the caller wraps it
// as a Set value): integers when the described array has one axis, tuples
// of integers otherwise; row-major for a tensor (each index computed when
// it is read), leaf paths depth first for a jagged array. A tensor whose
// element count exceeds 64 bits fails with the ConversionError ShapeError.
EvalResult<SetValue> eval_indices(const typing::IndicesDict& dict, EvalValue value);

// A Tensor or JaggedArray of the operand's structure whose element at index
// p is the tuple ((p0, p1, ...), x) of the index and the operand's element.
EvalResult<EvalValue> eval_ndenumerate(const typing::NDEnumerateDict& dict, EvalValue value);

}  // namespace corvane::compiler
