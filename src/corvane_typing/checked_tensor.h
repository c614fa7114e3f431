// StaticTensorExpression: a typed expression whose type is a Tensor free of
// decision variables, as array bounds of decision variables need it.
#pragma once

#include <cstdint>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::typing {

class TypingContext;

class StaticTensorExpression {
 public:
  // Infers `expr` and accepts it when its type is a Tensor without a
  // dynamic scalar; otherwise TypeMismatch (expected "Tensor without
  // decision variable") at the typed expression's span. Inference failures
  // come back unchanged.
  static Result<StaticTensorExpression, TypingError> infer(TypingContext& ctx, const ast::LExpr& expr);
  // Accepts a tensor-typed expression (in practice the content of a
  // StaticTensorExpression) with exactly `ndim` axes; only the count of
  // axes is compared.
  static Result<StaticTensorExpression, TypingError> from_typed(ast::LExpr typed, std::uint64_t ndim);

  const ast::LExpr& expr() const& { return expr_; }
  ast::LExpr into_expr() && { return std::move(expr_); }

  friend bool operator==(const StaticTensorExpression& a, const StaticTensorExpression& b) {
    return a.expr_ == b.expr_;
  }

 private:
  explicit StaticTensorExpression(ast::LExpr e) : expr_(std::move(e)) {}
  ast::LExpr expr_;
};

// StaticTensorExpression(<the located expression>)
void write_debug(ast::DebugOut& o, const StaticTensorExpression& t);

}  // namespace corvane::typing
