// shape() and len_at(axis) of tensors and jagged arrays.
#include "corvane_zelqa_compiler/operations/shape_ops.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/values/function_value.h"

namespace corvane::compiler {

namespace {

using ShapeKind = ast::ShapeOp::Kind;

// Lengths are unsigned; the integer keeps their bits (no real array comes
// near 2^63 elements on an axis).
EvalValue length_value(std::uint64_t n) { return EvalValue::constant(ast::Number(static_cast<std::int64_t>(n))); }

// Takes both arguments by value and moves them into the new node, so the axis of a len_at stays
// recorded there, unchecked.
EvalValue stuck_result(EvalValue operand, ast::ShapeOp op) {
  return EvalValue::neutral(fv::shape_op(std::move(op), std::move(operand)));
}

}  // namespace

EvalResult<EvalValue> eval_shape_op(const typing::TensorLikeDict& dict, ast::ShapeOp op, const ast::LExpr& operand,
                                    EvalContext& ctx) {
  EvalValue value = CORVANE_TRY(ctx.eval_expr_traced(operand));
  // Tested before the evidence is consulted, so a stuck operand gives the same node for either
  // kind of array. The two branch functions repeat the test because they can also be called
  // directly.
  if (value.is_neutral()) return stuck_result(std::move(value), std::move(op));
  if (dict.spec.is_tensor()) return eval_tensor_shape_op(std::move(value), std::move(op));
  return eval_shape_op_jagged(std::move(value), std::move(op));
}

EvalResult<EvalValue> eval_tensor_shape_op(EvalValue operand, ast::ShapeOp op) {
  if (operand.is_neutral()) return stuck_result(std::move(operand), std::move(op));
  TensorValue t = CORVANE_TRY(into_tensor(std::move(operand)));
  // This may refer into t, so t has to stay alive and unchanged while the lengths are read.
  const model::ArrayDims& dims = t.shape();
  if (op.kind == ShapeKind::LenAt) {
    const std::uint64_t axis = op.axis.inner;
    // Must come before the indexing below; it also ensures that the cast to size_t loses nothing.
    // For lengths (3, 4), axis 1 gives 4 and axis 2 fails with 2 against 2.
    if (axis >= dims.size()) return err(compile_error(CompilerError::len_at_exceeds_dimension(axis, dims.size())));
    return length_value(dims[static_cast<std::size_t>(axis)]);
  }
  std::vector<EvalValue> lengths;
  lengths.reserve(dims.size());
  for (std::uint64_t n : dims) lengths.push_back(length_value(n));
  return EvalValue::tuple(std::move(lengths));
}

EvalResult<EvalValue> eval_shape_op_jagged(EvalValue operand, ast::ShapeOp op) {
  if (operand.is_neutral()) return stuck_result(std::move(operand), std::move(op));
  JaggedValue j = CORVANE_TRY(into_jagged_array(std::move(operand)));
  if (op.kind == ShapeKind::LenAt) {
    const std::uint64_t axis = op.axis.inner;
    // The order of the two checks decides the error: with two levels, axis 2 exceeds the
    // dimension, while axis 1 passes here and fails on the next line.
    if (axis >= j.dim()) return err(compile_error(CompilerError::len_at_exceeds_dimension(axis, j.dim())));
    if (axis != 0) return err(compile_error(CompilerError::positive_len_at_on_jagged_array(axis)));
    // A root that is not a node (an empty jagged array) has no rows.
    const model::JaggedNode root = j.node_at({});
    return length_value(root.is_node() ? root.count : 0);
  }
  const model::JaggedShape levels = j.shape();
  std::vector<EvalValue> components;
  components.reserve(levels.size());
  // Two rows of 2 and 3 items give (2, absent); two rows of 2 items each give (2, present 2).
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const std::optional<std::uint64_t>& n = levels[k];
    if (k == 0) {
      // The root's count is always known when there is a level at all.
      if (!n) throw InternalError("the root level of a jagged shape has no length");
      components.push_back(length_value(*n));
      continue;
    }
    // A level of uneven lengths still adds an absent option, so component k keeps describing level
    // k.
    components.push_back(EvalValue::option(n ? std::optional<EvalValue>(length_value(*n)) : std::nullopt));
  }
  return EvalValue::tuple(std::move(components));
}

}  // namespace corvane::compiler
