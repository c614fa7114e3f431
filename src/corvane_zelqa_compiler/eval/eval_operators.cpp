// Evaluation of the overloaded operators: shape queries, unary numeric
// functions and logical not, the binary logical and numeric operators,
// comparisons and folds. Each evaluates its operands and hands them, with
// the evidence overload resolution recorded on the node, to the operation's
// evaluator.
#include <optional>
#include <utility>

#include "corvane_typing/array_evidence.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/comparison_dict.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/fold_dict.h"
#include "corvane_typing/set_dict.h"
#include "corvane_typing/unary_numeric_dict.h"
#include "corvane_zelqa_compiler/eval/eval_nodes.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/eval/operator_chain.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "corvane_zelqa_compiler/operations/comparison_eval.h"
#include "corvane_zelqa_compiler/operations/elementwise_array.h"
#include "corvane_zelqa_compiler/operations/folds.h"
#include "corvane_zelqa_compiler/operations/logical_eval.h"
#include "corvane_zelqa_compiler/operations/shape_ops.h"
#include "corvane_zelqa_compiler/operations/unary_numeric.h"

namespace corvane::compiler::eval_nodes {

namespace {

// The operations themselves, out of line (see binary_numeric below).
[[gnu::noinline]] EvalResult<EvalValue> apply_binary_numeric(const ast::node::OverloadedBinaryNumeric& n,
                                                             EvalValue lhs, EvalValue rhs) {
  const auto& dict = evidence_of<typing::BinaryNumericDict>(n.ext, "OverloadedBinaryNumeric");
  return eval_binary_numeric(dict, n.op.inner, std::move(lhs), std::move(rhs));
}

[[gnu::noinline]] void finish_unary_numeric(const ast::node::OverloadedUnaryNumeric& n, EvalResult<EvalValue>& r) {
  const auto& dict = evidence_of<typing::UnaryNumericDict>(n.ext, "OverloadedUnaryNumeric");
  r = eval_overloaded_unary_numeric(dict, n.op.inner, std::move(r).value());
}

[[gnu::noinline]] void finish_unary_logical(EvalResult<EvalValue>& r) { r = eval_unary_logical(std::move(r).value()); }

[[gnu::noinline]] EvalResult<EvalValue> apply_comparison(const ast::Comparison& cmp, EvalValue lhs, EvalValue rhs) {
  const auto& stage = evidence_of<typing::ComparisonStageDict>(cmp.ext, "OverloadedComparison");
  // Static operands are decided now; with a dynamic one the comparison
  // stays a Comparison value.
  const auto* lowered = std::get_if<typing::LoweredComparisonDict>(&stage.v);
  return eval_comparison(std::move(lhs), std::move(rhs), cmp.op.inner, lowered);
}

[[gnu::noinline]] void finish_binary_numeric(const Compiler& c, const ast::node::OverloadedBinaryNumeric& n,
                                             EvalResult<EvalValue>& r) {
  EvalResult<EvalValue> rhs = eval_expr_traced(c, n.rhs);
  if (!rhs.ok()) {
    r = std::move(rhs);
    return;
  }
  r = apply_binary_numeric(n, std::move(r).value(), std::move(rhs).value());
}

[[gnu::noinline]] void finish_comparison(const Compiler& c, const ast::Comparison& cmp, EvalResult<EvalValue>& r) {
  EvalResult<EvalValue> rhs = eval_expr_traced(c, cmp.rhs);
  if (!rhs.ok()) {
    r = std::move(rhs);
    return;
  }
  r = apply_comparison(cmp, std::move(r).value(), std::move(rhs).value());
}

// The sum of a whole element-wise array read from its structure, when it
// is one (operations/elementwise_array.h).
std::optional<EvalValue> sum_of_elementwise_value(const EvalValue& operand, const typing::MonoidDict& monoid) {
  const TensorValue* array = operand.get_if<ValueKind::Tensor>();
  if (array == nullptr) return std::nullopt;
  std::optional<ArithmeticFunction> sum = sum_of_elementwise(*array, monoid);
  if (!sum) return std::nullopt;
  return EvalValue::function(std::move(*sum));
}

typing::BinaryLogicalDict binary_logical_dict(const ast::Extension& ext) {
  const auto* typed = ast::get_if<ast::WithTypeAndDictionary>(&ext);
  const auto* node =
      typed == nullptr ? nullptr : dynamic_cast<const typing::BinaryLogicalDictNode*>(typed->dictionary.get());
  if (node == nullptr) missing_evidence("OverloadedBinaryLogical", "BinaryLogicalDict");
  return node->dict();
}

}  // namespace

EvalResult<EvalValue> shape_op(const Compiler& c, const ast::node::OverloadedShapeOp& n) {
  const auto& dict = evidence_of<typing::TensorLikeDict>(n.ext, "OverloadedShapeOp");
  CompilerEvalContext ctx(c);
  return eval_shape_op(dict, n.op.inner, n.arg, ctx);
}

EvalResult<EvalValue> unary_numeric(const Compiler& c, const ast::node::OverloadedUnaryNumeric& n) {
  EvalResult<EvalValue> r = eval_expr_traced(c, n.arg);
  if (r.ok()) finish_unary_numeric(n, r);
  return r;
}

EvalResult<EvalValue> unary_logical(const Compiler& c, const ast::node::OverloadedUnaryLogical& n) {
  EvalResult<EvalValue> r = eval_expr_traced(c, n.arg);
  if (r.ok()) finish_unary_logical(r);
  return r;
}

EvalResult<EvalValue> binary_logical(const Compiler& c, const ast::node::OverloadedBinaryLogical& n) {
  EvalResult<EvalValue> lhs = eval_expr_traced(c, n.lhs);
  if (!lhs.ok()) return lhs;
  // The right operand is evaluated by the operator, only when the left one
  // does not decide the result.
  CompilerEvalContext ctx(c);
  return eval_binary_logical(binary_logical_dict(n.ext), n.op.inner, std::move(lhs).value(), n.rhs, ctx);
}

// Each operator level evaluates its left operand straight into its own
// result (the caller's return slot), so the frame a deep left-nested chain
// keeps per level holds no operand; the right operand is evaluated out of
// line and the operator's value then replaces the left operand's. A chain
// of operators over scalars is evaluated by one loop instead
// (operator_chain.h).
EvalResult<EvalValue> binary_numeric(const Compiler& c, const ast::node::OverloadedBinaryNumeric& n) {
  if (starts_numeric_chain(n)) return eval_numeric_chain(c, n);
  EvalResult<EvalValue> r = eval_expr_traced(c, n.lhs);
  if (r.ok()) finish_binary_numeric(c, n, r);
  return r;
}

EvalResult<EvalValue> comparison(const Compiler& c, const ast::node::OverloadedComparison& n) {
  EvalResult<EvalValue> r = eval_expr_traced(c, n.comparison.lhs);
  if (r.ok()) finish_comparison(c, n.comparison, r);
  return r;
}

EvalResult<EvalValue> numeric_fold(const Compiler& c, const ast::node::OverloadedNumericFold& n) {
  EvalValue operand = CORVANE_TRY(eval_expr_traced(c, n.operand));
  const auto& dict = evidence_of<typing::NumericFoldDict>(n.ext, "OverloadedNumericFold");
  if (n.op.inner == ast::OverloadedFoldOp::Sum) {
    const auto* over = dict.set_dict.dyn<typing::set_dict::TensorLike>();
    if (over != nullptr && over->spec.is_tensor()) {
      if (std::optional<EvalValue> sum = sum_of_elementwise_value(operand, dict.monoid_dict)) return std::move(*sum);
    }
  }
  return eval_numeric_fold(dict, n.op.inner, std::move(operand));
}

EvalResult<EvalValue> fold_tensor_like(const Compiler& c, const ast::node::FoldTensorLike& n) {
  EvalValue operand = CORVANE_TRY(eval_expr_traced(c, n.arg));
  // The folded axes travel in the evidence, sorted and checked.
  const auto& dict = evidence_of<typing::TensorFoldDict>(n.ext, "FoldTensorLike");
  if (n.op.inner == ast::OverloadedFoldOp::Sum) {
    const auto* full = std::get_if<typing::FullTensorFoldDict>(&dict.v);
    if (full != nullptr && full->tensor_spec.is_tensor()) {
      if (std::optional<EvalValue> sum = sum_of_elementwise_value(operand, full->monoid_dict)) return std::move(*sum);
    }
  }
  return eval_fold_tensor_like(dict, n.op.inner, std::move(operand));
}

}  // namespace corvane::compiler::eval_nodes
