// StaticTotalDictExpression: a typed expression whose type is a TotalDict
// free of decision variables, as dictionary bounds of decision variables
// need it.
#pragma once

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::typing {

class TypingContext;

class StaticTotalDictExpression {
 public:
  // Infers `expr` and accepts it when its type is a TotalDict without a
  // dynamic scalar; otherwise TypeMismatch (expected "A total dictionary
  // without decision variables") at the typed expression's span.
  static Result<StaticTotalDictExpression, TypingError> infer(TypingContext& ctx, const ast::LExpr& expr);
  // Accepts a total-dictionary-typed expression whose key type is
  // structurally equal to `key` (spans aside; no normalisation or
  // subtyping); otherwise TypeMismatch (expected "Matching dictionary
  // placeholder") with the whole dictionary type as actual.
  static Result<StaticTotalDictExpression, TypingError> from_typed(ast::LExpr typed, const ast::Type& key);

  const ast::LExpr& expr() const& { return expr_; }
  ast::LExpr into_expr() && { return std::move(expr_); }

  friend bool operator==(const StaticTotalDictExpression& a, const StaticTotalDictExpression& b) {
    return a.expr_ == b.expr_;
  }

 private:
  explicit StaticTotalDictExpression(ast::LExpr e) : expr_(std::move(e)) {}
  ast::LExpr expr_;
};

// StaticTotalDictExpression(<the located expression>)
void write_debug(ast::DebugOut& o, const StaticTotalDictExpression& t);

}  // namespace corvane::typing
