// Inference rule of OverloadedComparison.
#include "corvane_typing/infer_comparison.h"

#include <memory>
#include <optional>

#include "corvane_typing/checker_internal.h"
#include "corvane_typing/overload_comparison.h"

namespace corvane::typing {

namespace {

// Infers `e` into `out`; the failure, if any, comes back on the heap, so
// that the frames on the path into a nested operand stay small.
[[gnu::noinline]] std::unique_ptr<TypingError> infer_operand(TypingContext& cx, const LExpr& e, LExpr& out) {
  Result<LExpr, TypingError> r = cx.infer(e);
  if (!r.ok()) return std::make_unique<TypingError>(std::move(r).error());
  out = std::move(r).value();
  return nullptr;
}

[[gnu::noinline]] std::unique_ptr<TypingError> resolve_into(const ast::Comparison& c, LExpr& lhs, LExpr& rhs,
                                                            std::optional<ast::Comparison>& out) {
  auto staged = resolve_comparison_staged(checker::recorded_type(lhs), checker::recorded_type(rhs), c.op.inner,
                                          c.op.src_span);
  if (!staged.ok()) return std::make_unique<TypingError>(std::move(staged).error());
  auto [type, dict] = std::move(staged).value();
  out.emplace(ast::Comparison{c.op, std::move(lhs), std::move(rhs),
                              checker::typed_ext(c.ext, std::move(type), make_evidence(std::move(dict)))});
  return nullptr;
}

// Both operands, left first, then the staged resolution; the typed
// comparison goes into `out`.
[[gnu::noinline]] std::unique_ptr<TypingError> infer_comparison_into(TypingContext& cx, const ast::Comparison& c,
                                                                     std::optional<ast::Comparison>& out) {
  LExpr lhs;
  LExpr rhs;
  if (auto failed = infer_operand(cx, c.lhs, lhs)) return failed;
  if (auto failed = infer_operand(cx, c.rhs, rhs)) return failed;
  return resolve_into(c, lhs, rhs, out);
}

}  // namespace

Result<ast::Comparison, TypingError> infer_comparison(TypingContext& cx, const ast::Comparison& c) {
  std::optional<ast::Comparison> typed;
  if (auto failed = infer_comparison_into(cx, c, typed)) return err(std::move(*failed));
  return std::move(*typed);
}

namespace checker {

namespace {

[[gnu::noinline]] InferResult build_comparison(const LExpr& e, ast::Comparison typed, const PendingArguments& args) {
  LExpr out(Expr::make(node::OverloadedComparison{std::move(typed)}), e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace

// Pending arguments were refused by the dispatcher's guard before this
// rule runs ("a comparison expression").
InferResult infer_overloaded_comparison(TypingContext& cx, const LExpr& e, const node::OverloadedComparison& n,
                                        const PendingArguments& args) {
  std::optional<ast::Comparison> typed;
  if (auto failed = infer_comparison_into(cx, n.comparison, typed)) return take_failure<LExpr>(std::move(failed));
  return build_comparison(e, std::move(*typed), args);
}

}  // namespace checker
}  // namespace corvane::typing
