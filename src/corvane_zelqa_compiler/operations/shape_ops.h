// Evaluation of shape() and len_at(axis) on arrays: the tensor and the
// jagged branch, and the dispatcher that evaluates the operand and picks the
// branch from the node's evidence. Only lengths are read; no element of
// the operand is ever computed.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_ast/operators.h"
#include "corvane_typing/array_evidence.h"
#include "corvane_zelqa_compiler/operations/eval_context.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// Evaluates the operand through ctx (a failure comes back with the
// operand's evaluation frame), then: a Neutral operand records the stuck
// operation; otherwise the evidence's tensor-like description sends a
// jagged array to eval_shape_op_jagged and anything else to
// eval_tensor_shape_op.
EvalResult<EvalValue> eval_shape_op(const typing::TensorLikeDict& dict, ast::ShapeOp op, const ast::LExpr& operand,
                                    EvalContext& ctx);

// shape(): a tuple of the axis lengths as integer constants (the empty
// tuple without axes). len_at(k): the length of axis k; an axis not below
// the number of axes fails with LenAtExceedsDimension. A Neutral operand
// gives a Neutral ShapeOp whatever the axis; a value that is not a tensor
// fails as its conversion to "Tensor".
EvalResult<EvalValue> eval_tensor_shape_op(EvalValue operand, ast::ShapeOp op);

// shape(): a tuple whose first component is the number of rows and whose
// deeper components are options, present when every node of the level has
// the same number of children; the empty tuple when the root is not a
// node. len_at(0): the number of rows (0 when the root is not a node).
// len_at(k) fails with LenAtExceedsDimension when k is not below the
// number of levels, else with PositiveLenAtOnJaggedArray for k > 0.
EvalResult<EvalValue> eval_shape_op_jagged(EvalValue operand, ast::ShapeOp op);

}  // namespace corvane::compiler
