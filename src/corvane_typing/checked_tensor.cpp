// StaticTensorExpression: inference as a static tensor, and the axis count.
#include "corvane_typing/checked_tensor.h"

#include <fmt/format.h>

#include "corvane_typing/builders.h"
#include "corvane_typing/checked_mismatch.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/typing_context.h"

namespace corvane::typing {

Result<StaticTensorExpression, TypingError> StaticTensorExpression::infer(TypingContext& ctx, const ast::LExpr& expr) {
  ast::LExpr typed = CORVANE_TRY(ctx.infer(expr));
  const Type& t = type_of(typed);
  // `t` refers into `typed`. The move happens only on the path that returns, so the error below
  // can still print the type.
  if (t.is<ast::ty::Tensor>() && !is_dynamic(t)) return StaticTensorExpression(std::move(typed));
  return err(wrapper_mismatch("Tensor without decision variable", t, typed.src_span));
}

Result<StaticTensorExpression, TypingError> StaticTensorExpression::from_typed(ast::LExpr typed, std::uint64_t ndim) {
  const Type& t = type_of(typed);
  const auto* tensor = t.dyn<ast::ty::Tensor>();
  // Callers must pass a tensor; any other type throws instead of returning a TypingError.
  if (!tensor) {
    throw InternalError("internal error: entered unreachable code: StaticTensorExpression should always have a Tensor type");
  }
  // A tensor of shape [3, 4] has two axes: it passes for `ndim` 2, and for 1 it fails with "Tensor
  // of dimension 1 without decision variable". The axis lengths play no part.
  if (tensor->spec.ndim() == ndim) return StaticTensorExpression(std::move(typed));
  return err(wrapper_mismatch(fmt::format("Tensor of dimension {} without decision variable", ndim), t, typed.src_span));
}

void write_debug(ast::DebugOut& o, const StaticTensorExpression& t) {
  o.tuple("StaticTensorExpression").field(t.expr()).finish();
}

}  // namespace corvane::typing
