// Small operations on expressions shared by the Python classes and the
// conversion of Python values: lambdas from a body and its parameters and
// the numeric check of a single expression.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "corvane_ast/expr.h"
#include "corvane_typing/typing_context.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::python {

// One lambda parameter: the fresh free variable that stands for it in the
// body, and the parameter's own name (the pattern's display hint), if any.
struct LambdaParam {
  // Held until the lambda is built: the callable may drop every variable
  // it was handed.
  HeldSymbol fresh;
  std::optional<Symbol> name;
};

// `Lam` (no span, default metadata) whose pattern is the bound variable at
// offset 0 hinted with the parameter's name (no span), and whose body is
// `body` with every free occurrence of `param.fresh` turned into the bound
// variable of binder 0, offset 0; the body keeps its span.
ast::Expr lambda_of_param(LambdaParam param, std::optional<ast::LType> type_hint, ast::LExpr body);

// The same over a tuple pattern: parameter k binds offset k.
ast::Expr lambda_of_params(std::span<const LambdaParam> params, std::optional<ast::LType> type_hint,
                           ast::LExpr body);

// The order names are listed in is ast::name_sort_key
// (corvane_ast/name_order.h).

// Checks a user-phase expression against `float!` (no span on the expected
// type): the typed expression, or the typing error with its call stack.
inline Result<ast::LExpr, typing::TypingError> infer_expression_type(typing::TypingContext& ctx,
                                                                     const ast::LExpr& expr) {
  return ctx.check_float(expr);
}

// The components e[start], ..., e[end - 1] of a tuple-valued expression are
// model::expand_tuple_shape_entry (corvane_model/shape_spec.h).

}  // namespace corvane::python
