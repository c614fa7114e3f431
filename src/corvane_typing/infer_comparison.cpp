// Inference rule of OverloadedComparison.
#include "corvane_typing/infer_comparison.h"

#include "corvane_typing/checker_internal.h"
#include "corvane_typing/overload_comparison.h"

namespace corvane::typing {

Result<ast::Comparison, TypingError> infer_comparison(TypingContext& cx, const ast::Comparison& c) {
  auto lhs = cx.infer(c.lhs);
  if (!lhs.ok()) return err(std::move(lhs).error());
  auto rhs = cx.infer(c.rhs);
  if (!rhs.ok()) return err(std::move(rhs).error());
  auto staged = resolve_comparison_staged(checker::recorded_type(lhs.value()), checker::recorded_type(rhs.value()),
                                          c.op.inner, c.op.src_span);
  if (!staged.ok()) return err(std::move(staged).error());
  auto [type, dict] = std::move(staged).value();
  return ast::Comparison{c.op, std::move(lhs).value(), std::move(rhs).value(),
                         checker::typed_ext(c.ext, std::move(type), make_evidence(std::move(dict)))};
}

namespace checker {

// Pending arguments were refused by the dispatcher's guard before this
// rule runs ("a comparison expression").
InferResult infer_overloaded_comparison(TypingContext& cx, const LExpr& e, const node::OverloadedComparison& n,
                                        const PendingArguments& args) {
  auto typed = infer_comparison(cx, n.comparison);
  if (!typed.ok()) return err(std::move(typed).error());
  LExpr out(Expr::make(node::OverloadedComparison{std::move(typed).value()}), e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace checker
}  // namespace corvane::typing
