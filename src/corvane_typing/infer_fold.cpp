// Inference rules of the folds: OverloadedNumericFold (over a value
// iterated as a set) and FoldTensorLike (over an array, whole or along
// axes).
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/overload_fold.h"

namespace corvane::typing::checker {

// The operator's own span goes to the resolver. Pending arguments are left
// to the common tail, which refuses them naming the fold's type.
InferResult infer_numeric_fold(TypingContext& cx, const LExpr& e, const node::OverloadedNumericFold& n,
                               const PendingArguments& args) {
  auto operand = cx.infer(n.operand);
  if (!operand.ok()) return operand;
  auto resolved = resolve_numeric_fold(recorded_type(operand.value()), n.op.inner, n.op.src_span);
  if (!resolved.ok()) return err(std::move(resolved).error());
  auto [type, dict] = std::move(resolved).value();
  LExpr out(Expr::make(node::OverloadedNumericFold{n.op, std::move(operand).value(),
                                                   typed_ext(n.ext, std::move(type), make_evidence(std::move(dict)))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

// The node's span goes to the resolver; an absent axis list stays absent
// (not empty) for the resolver and in the typed node.
InferResult infer_tensor_fold(TypingContext& cx, const LExpr& e, const node::FoldTensorLike& n,
                              const PendingArguments& args) {
  auto arg = cx.infer(n.arg);
  if (!arg.ok()) return arg;
  auto resolved = resolve_tensor_fold(recorded_type(arg.value()), n.axis, n.op.inner, e.src_span);
  if (!resolved.ok()) return err(std::move(resolved).error());
  auto [type, dict] = std::move(resolved).value();
  LExpr out(Expr::make(node::FoldTensorLike{n.op, std::move(arg).value(), n.axis,
                                            typed_ext(n.ext, std::move(type), make_evidence(std::move(dict)))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace corvane::typing::checker
