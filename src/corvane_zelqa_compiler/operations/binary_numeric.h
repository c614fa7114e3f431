// Evaluation of the binary numeric operators (+, -, *, /, %, **, min, max)
// on evaluated operands, following the overload evidence level by level:
// two scalars fold or build a function of decision variables; a container
// against a scalar, or two tensors or dictionaries, give a lazy container
// whose elements apply the operator again with the element evidence; a
// stuck (Neutral) operand records the operation instead of performing it.
#pragma once

#include "corvane_ast/operators.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// Dispatches on the evidence. Every failure carries an empty call stack;
// a failure inside a lazily computed element becomes an Error value in
// that element's place.
EvalResult<EvalValue> eval_binary_numeric(const typing::BinaryNumericDict& dict, ast::BinaryNumericOp op,
                                          EvalValue lhs, EvalValue rhs);

// The cases. `element` is the evidence of one element (or value) of the
// container operands.
EvalResult<EvalValue> eval_binary_numeric_scalar(EvalValue lhs, EvalValue rhs, ast::BinaryNumericOp op);
EvalResult<EvalValue> eval_binary_numeric_tensor_scalar(EvalValue lhs, EvalValue rhs, ast::BinaryNumericOp op,
                                                        const typing::BinaryNumericDictBox& element);
EvalResult<EvalValue> eval_binary_numeric_scalar_tensor(EvalValue lhs, EvalValue rhs, ast::BinaryNumericOp op,
                                                        const typing::BinaryNumericDictBox& element);
EvalResult<EvalValue> eval_binary_numeric_jagged_scalar(EvalValue lhs, EvalValue rhs, ast::BinaryNumericOp op,
                                                        const typing::BinaryNumericDictBox& element);
EvalResult<EvalValue> eval_binary_numeric_scalar_jagged(EvalValue lhs, EvalValue rhs, ast::BinaryNumericOp op,
                                                        const typing::BinaryNumericDictBox& element);
// Both shapes must be equal; otherwise the TensorError ShapeMismatch.
EvalResult<EvalValue> eval_binary_numeric_tensors(EvalValue lhs, EvalValue rhs, ast::BinaryNumericOp op,
                                                  const typing::BinaryNumericDictBox& element);
EvalResult<EvalValue> eval_binary_numeric_dict_scalar(EvalValue lhs, EvalValue rhs, ast::BinaryNumericOp op,
                                                      const typing::BinaryNumericDictBox& element);
EvalResult<EvalValue> eval_binary_numeric_scalar_dict(EvalValue lhs, EvalValue rhs, ast::BinaryNumericOp op,
                                                      const typing::BinaryNumericDictBox& element);
// The left operand's keys; a key is a member when the left and then the
// right operand hold it.
EvalResult<EvalValue> eval_binary_numeric_dicts(EvalValue lhs, EvalValue rhs, ast::BinaryNumericOp op,
                                                const typing::BinaryNumericDictBox& element);

}  // namespace corvane::compiler
