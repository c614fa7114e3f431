// The checked function wrappers: FunctionExpression (the type is an Arrow),
// LambdaExpression (and the node is a lambda) and
// ComparisonFunctionExpression (a lambda whose body is, immediately, a
// comparison usable as a constraint). Later stages take such functions
// apart through the accessors without checking them again.
#pragma once

#include <optional>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::typing {

class TypingContext;

// Checks `expr` against `domain -> codomain` (an arrow without a span) and
// returns the typed expression. Failures carry the frames of checking.
Result<ast::LExpr, TypingError> check_function_argument(TypingContext& ctx, const ast::LExpr& expr,
                                                        const ast::LType& domain, const ast::LType& codomain);
// As check_function_argument, and the typed node must be a lambda: anything
// else fails with TypeMismatch (expected "a lambda expression") at its span.
Result<ast::LExpr, TypingError> check_lambda_argument(TypingContext& ctx, const ast::LExpr& expr,
                                                      const ast::LType& domain, const ast::LType& codomain);

// The most general comparison type: between two dynamic floats, without spans.
ast::Type reference_comparison_type();

class FunctionExpression {
 public:
  static Result<FunctionExpression, TypingError> check(TypingContext& ctx, const ast::LExpr& expr,
                                                       const ast::LType& domain, const ast::LType& codomain);
  // Accepts an already typed expression whose type is an Arrow; anything
  // else fails with TypeMismatch (expected "Arrow") at its span.
  static Result<FunctionExpression, TypingError> from_typed(ast::LExpr typed);

  // The located domain and the codomain of the arrow type.
  const ast::LType& domain() const;
  const ast::Type& codomain() const;

  const ast::LExpr& expr() const& { return expr_; }
  ast::LExpr into_expr() && { return std::move(expr_); }

  friend bool operator==(const FunctionExpression& a, const FunctionExpression& b) { return a.expr_ == b.expr_; }

 private:
  friend class LambdaExpression;
  friend class ComparisonFunctionExpression;
  explicit FunctionExpression(ast::LExpr e) : expr_(std::move(e)) {}
  const ast::ty::Arrow& arrow() const;
  ast::LExpr expr_;
};

class LambdaExpression {
 public:
  static Result<LambdaExpression, TypingError> check(TypingContext& ctx, const ast::LExpr& expr,
                                                     const ast::LType& domain, const ast::LType& codomain);

  const ast::LPattern& pattern() const;
  const std::optional<ast::LType>& type_hint() const;
  const ast::LExpr& body() const;

  const FunctionExpression& function() const& { return function_; }
  FunctionExpression into_function() && { return std::move(function_); }

  friend bool operator==(const LambdaExpression& a, const LambdaExpression& b) {
    return a.function_ == b.function_;
  }

 private:
  explicit LambdaExpression(FunctionExpression f) : function_(std::move(f)) {}
  const ast::node::Lam& lam() const;
  FunctionExpression function_;
};

class ComparisonFunctionExpression {
 public:
  // Accepts a function whose codomain is at most the reference comparison
  // type, that is a lambda, whose body is a comparison node with `==`,
  // `<=` or `>=`; the first check that fails decides the error.
  static Result<ComparisonFunctionExpression, TypingError> from_typed(FunctionExpression f);
  // Checks `expr` against `domain -> <reference comparison>`, then from_typed.
  static Result<ComparisonFunctionExpression, TypingError> check(TypingContext& ctx, const ast::LExpr& expr,
                                                                 const ast::LType& domain);

  const ast::LPattern& pattern() const;
  const std::optional<ast::LType>& type_hint() const;
  const ast::LExpr& body() const;
  // The comparison in the body.
  const ast::Comparison& comparison() const;

  const FunctionExpression& function() const& { return function_; }
  FunctionExpression into_function() && { return std::move(function_); }

  friend bool operator==(const ComparisonFunctionExpression& a, const ComparisonFunctionExpression& b) {
    return a.function_ == b.function_;
  }

 private:
  explicit ComparisonFunctionExpression(FunctionExpression f) : function_(std::move(f)) {}
  const ast::node::Lam& lam() const;
  FunctionExpression function_;
};

// Name(<debug form of the field>)
void write_debug(ast::DebugOut& o, const FunctionExpression& f);
void write_debug(ast::DebugOut& o, const LambdaExpression& f);
void write_debug(ast::DebugOut& o, const ComparisonFunctionExpression& f);

}  // namespace corvane::typing
