// Evaluation of the unary operators on evaluated operands: the numeric
// functions (negation, abs, sqrt, trigonometry, exp, logarithms, ceil,
// floor) following the overload evidence, mapped lazily over tensors and
// jagged arrays, and logical negation. A stuck (Neutral) operand records
// the pending operator.
#pragma once

#include "corvane_ast/operators.h"
#include "corvane_typing/unary_numeric_dict.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// Dispatches on the evidence; failures carry an empty call stack, and a
// failing element of a mapped container becomes an Error value in place.
EvalResult<EvalValue> eval_overloaded_unary_numeric(const typing::UnaryNumericDict& dict, ast::UnaryNumericOp op,
                                                    EvalValue operand);
EvalResult<EvalValue> eval_unary_numeric_scalar(EvalValue operand, ast::UnaryNumericOp op);
EvalResult<EvalValue> eval_unary_numeric_tensor(EvalValue operand, ast::UnaryNumericOp op,
                                                const typing::UnaryNumericDictBox& element);
EvalResult<EvalValue> eval_unary_numeric_jagged(EvalValue operand, ast::UnaryNumericOp op,
                                                const typing::UnaryNumericDictBox& element);
// `not`: a boolean negated.
EvalResult<EvalValue> eval_unary_logical(EvalValue operand);

}  // namespace corvane::compiler
