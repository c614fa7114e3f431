// Small operations on expressions shared by the Python classes and the
// conversion of Python values: lambdas from a body and its parameters, the
// order in which names are listed, and the numeric check of a single
// expression.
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
  Symbol fresh;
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

// The key names are listed by: the text in lower case (full Unicode case
// mapping), then the text itself; both compared byte by byte.
std::pair<std::string, std::string> name_sort_key(Symbol name);
// name_sort_key(a) < name_sort_key(b).
bool name_less(Symbol a, Symbol b);

// Checks a user-phase expression against `float!` (no span on the expected
// type): the typed expression, or the typing error with its call stack.
inline Result<ast::LExpr, typing::TypingError> infer_expression_type(typing::TypingContext& ctx,
                                                                     const ast::LExpr& expr) {
  return ctx.check_float(expr);
}

// The components e[start], ..., e[end - 1] of a tuple-valued expression are
// model::expand_tuple_shape_entry (corvane_model/shape_spec.h).

}  // namespace corvane::python
