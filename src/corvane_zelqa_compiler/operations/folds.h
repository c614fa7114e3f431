// Evaluation of the folds sum, prod, min and max: over a value iterated as
// a set, over every element of a tensor or jagged array, and along some
// axes of a tensor (a lazily computed tensor of per-group reductions).
#pragma once

#include <cstdint>
#include <vector>

#include "corvane_ast/operators.h"
#include "corvane_typing/fold_dict.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// A fold over the operand turned into a set by the evidence's set
// conversion. A stuck operand gives a Neutral NumericFold; otherwise a
// Function value. Failures carry an empty call stack.
EvalResult<EvalValue> eval_numeric_fold(const typing::NumericFoldDict& dict, ast::OverloadedFoldOp op,
                                        EvalValue operand);

// A fold of a tensor or jagged array, completely or along some axes of a
// tensor, as the evidence says. A stuck operand gives a Neutral
// FoldTensorLike (the folded axes are not recorded).
EvalResult<EvalValue> eval_fold_tensor_like(const typing::TensorFoldDict& dict, ast::OverloadedFoldOp op,
                                            EvalValue operand);

// Every element of a tensor, in row-major order, into one Function value.
EvalResult<EvalValue> fold_full_tensor(EvalValue operand, ast::OverloadedFoldOp op,
                                       const typing::MonoidDict& monoid_dict);
// Every leaf of a jagged array, depth first, into one Function value.
EvalResult<EvalValue> fold_full_jagged(EvalValue operand, ast::OverloadedFoldOp op,
                                       const typing::MonoidDict& monoid_dict);
// A Tensor without the folded axes whose element at an index is the
// reduction of the group of operand elements agreeing with it on the kept
// axes (row-major over the folded axes), computed at every read. A group
// element that is not a function makes that result element an Error value
// with its failure. min and max fail at once with EmptyFold when any axis
// has length 0.
EvalResult<EvalValue> fold_tensor_axes(EvalValue operand, ast::OverloadedFoldOp op,
                                       const typing::MonoidDict& monoid_dict,
                                       const std::vector<std::uint64_t>& folded_axes);

// The elements of a tensor, each taken as an arithmetic function, reduced
// in row-major order; min and max over no element fail with EmptyFold.
EvalResult<ArithmeticFunction> fold_array_elements(ast::OverloadedFoldOp op, TensorValue::Iter elements);

}  // namespace corvane::compiler
