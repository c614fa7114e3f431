// SetExpression: a typed expression whose type is known to be a Set, the
// form in which the model holds constraint-family domains and key sets.
#pragma once

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_ast/phase.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::typing {

class TypingContext;

class SetExpression {
 public:
  // Checks that the root of a typed expression has a Set type and removes
  // set conversions at the root that would turn a set into itself. A
  // non-set fails with TypeMismatch (expected "Set") at the expression's
  // span, with an empty call stack.
  static Result<SetExpression, TypingError> from_typed(ast::LExpr typed);

  // Types `set(expr)`: the expression wrapped in a set conversion, so that
  // ranges, arrays and dictionaries become sets by the set-conversion rule,
  // then `from_typed`. Inference failures come back with their frames.
  static Result<SetExpression, TypingError> infer(TypingContext& ctx, ast::LExpr expr);

  // The element type of the set.
  const ast::LType& element_type() const;

  const ast::LExpr& expr() const& { return expr_; }
  ast::LExpr into_expr() && { return std::move(expr_); }
  // The expression in the compiler's phase, for holders that evaluate it.
  ast::CompilerExpr into_compiler_phase() && { return ast::CompilerExpr(std::move(expr_)); }

  friend bool operator==(const SetExpression& a, const SetExpression& b) { return a.expr_ == b.expr_; }

 private:
  explicit SetExpression(ast::LExpr e) : expr_(std::move(e)) {}
  ast::LExpr expr_;
};

// SetExpression(<the located expression>)
void write_debug(ast::DebugOut& o, const SetExpression& s);

}  // namespace corvane::typing
