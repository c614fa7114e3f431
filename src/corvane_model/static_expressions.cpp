// Building the static natural and static float wrappers.
#include "corvane_model/static_expressions.h"

#include "corvane_typing/expected_scalar.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {

// Wraps an expression as a static natural or static float only after a check has succeeded; a
// failed check returns its TypingError through CORVANE_TRY and no wrapper is made. from_typed
// tests an expression that already has a type, while the two check functions first have the
// context type a user expression.
Result<StaticNaturalExpression, TypingError> StaticNaturalExpression::from_typed(ast::LExpr typed) {
  ast::LExpr checked = CORVANE_TRY(typing::expect_natural_type(std::move(typed)));
  return StaticNaturalExpression(std::move(checked));
}

Result<StaticNaturalExpression, TypingError> check_static_natural(typing::TypingContext& ctx, const ast::LExpr& e) {
  ast::LExpr typed = CORVANE_TRY(ctx.check_natural(e));
  // The context has just checked the expression as a natural, so from_typed would only repeat the
  // test.
  return StaticNaturalExpression::trusted(std::move(typed));
}

Result<StaticFloatExpression, TypingError> check_static_float(typing::TypingContext& ctx, const ast::LExpr& e) {
  ast::LExpr typed = CORVANE_TRY(ctx.check_static_float(e));
  return StaticFloatExpression::trusted(std::move(typed));
}

void write_debug(ast::DebugOut& o, const StaticNaturalExpression& e) {
  o.tuple("StaticNaturalExpression").field(e.expr()).finish();
}

void write_debug(ast::DebugOut& o, const StaticFloatExpression& e) {
  o.tuple("StaticFloatExpression").field(e.expr()).finish();
}

}  // namespace corvane::model
