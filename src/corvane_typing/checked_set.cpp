// SetExpression: typing an expression as a set and holding it.
#include "corvane_typing/checked_set.h"

#include "corvane_typing/builders.h"
#include "corvane_typing/checked_mismatch.h"
#include "corvane_typing/set_conversion.h"
#include "corvane_typing/typing_context.h"

namespace corvane::typing {

namespace {

constexpr const char* kNotASet = "internal error: entered unreachable code: SetExpression must have type Set";

}  // namespace

Result<SetExpression, TypingError> SetExpression::from_typed(ast::LExpr typed) {
  if (!type_of(typed).is<ast::ty::Set>()) return err(wrapper_mismatch("Set", type_of(typed), typed.src_span));
  // The error above reads `typed`, so the move comes only after that test has passed.
  ast::LExpr stripped = strip_identity_to_set(std::move(typed));
  // Stripping only removes conversions whose operand is itself a set.
  if (!type_of(stripped).is<ast::ty::Set>()) throw InternalError(kNotASet);
  return SetExpression(std::move(stripped));
}

Result<SetExpression, TypingError> SetExpression::infer(TypingContext& ctx, ast::LExpr expr) {
  // The span is copied first because `expr` is moved into the conversion node on the next line.
  // The wrapper node takes the same span, so errors point at the expression the caller passed.
  const ast::SrcSpan span = expr.src_span;
  const ast::LExpr as_set(ast::Expr::make(ast::node::ToSet{std::move(expr), ast::LaTeXMetadata{}}), span);
  ast::LExpr typed = CORVANE_TRY(ctx.infer(as_set));
  // An expression that was a set from the start now carries a conversion that changes nothing, and
  // from_typed strips it again.
  return from_typed(std::move(typed));
}

const ast::LType& SetExpression::element_type() const {
  const auto* set = type_of(expr_).dyn<ast::ty::Set>();
  if (!set) throw InternalError(kNotASet);
  return set->element;
}

void write_debug(ast::DebugOut& o, const SetExpression& s) { o.tuple("SetExpression").field(s.expr()).finish(); }

}  // namespace corvane::typing
