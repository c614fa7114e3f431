// The dispatcher of type-only inference. The kinds that long expressions
// are chains of (operators, subscripts and their leaves) have rules that
// build no typed node; any other kind is inferred in full and its recorded
// type taken, so its type and failures are those of infer by construction.
#include "corvane_typing/checker_internal.h"

namespace corvane::typing::checker {

namespace {

// Out of line, so that the typed result does not widen the frame of every
// level of the type-only recursion.
[[gnu::noinline]] TypeResult infer_type_in_full(TypingContext& cx, const LExpr& e) {
  InferResult r = cx.infer_expr(e, PendingArguments());
  if (!r.ok()) return err(std::move(r).error());
  return recorded_type(r.value());
}

}  // namespace

TypeResult type_without_arguments(Type t, SrcSpan loc) {
  if (!t.is<ast::ty::Arrow>()) return TypeResult(std::move(t));
  return infer_supertype(PendingArguments(), t, loc);
}

TypeResult infer_type_expr(TypingContext& cx, const LExpr& e) {
  stack_prologue("inference");
  const Expr& x = e.inner;
  switch (x.kind()) {
    case ast::ExprKind::Literal: return infer_type_literal(e, x.as<node::Literal>());
    case ast::ExprKind::FVar: return infer_type_fvar(cx, e, x.as<node::FVar>());
    case ast::ExprKind::Subscript: return infer_type_subscript(cx, e, x.as<node::Subscript>());
    case ast::ExprKind::OverloadedShapeOp: return infer_type_shape_op(cx, e, x.as<node::OverloadedShapeOp>());
    case ast::ExprKind::OverloadedUnaryNumeric:
      return infer_type_unary_numeric(cx, e, x.as<node::OverloadedUnaryNumeric>());
    case ast::ExprKind::OverloadedUnaryLogical:
      return infer_type_unary_logical(cx, e, x.as<node::OverloadedUnaryLogical>());
    case ast::ExprKind::OverloadedBinaryLogical:
      return infer_type_binary_logical(cx, e, x.as<node::OverloadedBinaryLogical>());
    case ast::ExprKind::OverloadedBinaryNumeric:
      return infer_type_binary_numeric(cx, e, x.as<node::OverloadedBinaryNumeric>());
    default: return infer_type_in_full(cx, e);
  }
}

}  // namespace corvane::typing::checker
