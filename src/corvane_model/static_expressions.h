// StaticNaturalExpression and StaticFloatExpression: typed expressions known
// to be a static natural (axis lengths, range bounds) or a static float
// (scalar bounds of decision variables).
#pragma once

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::typing {
class TypingContext;
}

namespace corvane::model {

using typing::TypingError;

class StaticNaturalExpression {
 public:
  // Accepts a typed expression whose type is at most the static natural
  // scalar; otherwise TypeMismatch (expected "natural", the printed type,
  // no span) with an empty call stack.
  static Result<StaticNaturalExpression, TypingError> from_typed(ast::LExpr typed);
  // For callers that established the guarantee themselves.
  static StaticNaturalExpression trusted(ast::LExpr typed) { return StaticNaturalExpression(std::move(typed)); }

  const ast::LExpr& expr() const& { return expr_; }
  ast::LExpr into_expr() && { return std::move(expr_); }
  friend bool operator==(const StaticNaturalExpression&, const StaticNaturalExpression&) = default;

 private:
  explicit StaticNaturalExpression(ast::LExpr e) : expr_(std::move(e)) {}
  ast::LExpr expr_;
};

class StaticFloatExpression {
 public:
  static StaticFloatExpression trusted(ast::LExpr typed) { return StaticFloatExpression(std::move(typed)); }
  const ast::LExpr& expr() const& { return expr_; }
  ast::LExpr into_expr() && { return std::move(expr_); }
  friend bool operator==(const StaticFloatExpression&, const StaticFloatExpression&) = default;

 private:
  explicit StaticFloatExpression(ast::LExpr e) : expr_(std::move(e)) {}
  ast::LExpr expr_;
};

// Checks a user-phase expression against the static natural (float)
// scalar; the failure carries the checker's Check frame.
Result<StaticNaturalExpression, TypingError> check_static_natural(typing::TypingContext& ctx, const ast::LExpr& e);
Result<StaticFloatExpression, TypingError> check_static_float(typing::TypingContext& ctx, const ast::LExpr& e);

// StaticNaturalExpression(Located { .. }), StaticFloatExpression(..)
void write_debug(ast::DebugOut& o, const StaticNaturalExpression& e);
void write_debug(ast::DebugOut& o, const StaticFloatExpression& e);

}  // namespace corvane::model
