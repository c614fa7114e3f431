// Lambdas from a body and its parameters. Nothing here calls into Python.
#include "corvane_python/expressions/expression_helpers.h"

#include <algorithm>

#include "corvane_ast/abstract.h"

namespace corvane::python {
namespace {

ast::LPattern bvar_pattern(std::uint64_t offset, std::optional<Symbol> name) {
  std::optional<ast::Located<ast::IrrelevantName>> hint;
  // Without a name the hint stays empty; the variable is identified by its offset alone.
  if (name) hint = ast::Located<ast::IrrelevantName>(ast::IrrelevantName{*name});
  return ast::LPattern(ast::Pattern::bvar(offset, std::move(hint), ast::LaTeXMetadata()));
}

ast::Expr lambda_over(ast::LPattern pattern, std::span<const Symbol> fresh, std::optional<ast::LType> type_hint,
                      ast::LExpr body) {
  // An occurrence of `fresh[k]` in the body becomes offset k of binder 0, so the order of `fresh`
  // must be that of the pattern's offsets.
  ast::LExpr abstracted = ast::abstract_fvars(body, 0, fresh);
  return ast::Expr::make(
      ast::node::Lam{std::move(pattern), std::move(type_hint), std::move(abstracted), ast::LaTeXMetadata()});
}

}  // namespace

ast::Expr lambda_of_param(LambdaParam param, std::optional<ast::LType> type_hint, ast::LExpr body) {
  // `param` is held by value until the return, which keeps its symbol alive while the body is
  // abstracted.
  const Symbol fresh[] = {param.fresh};
  return lambda_over(bvar_pattern(0, param.name), fresh, std::move(type_hint), std::move(body));
}

ast::Expr lambda_of_params(std::span<const LambdaParam> params, std::optional<ast::LType> type_hint,
                           ast::LExpr body) {
  std::vector<ast::LPattern> patterns;
  std::vector<Symbol> fresh;
  patterns.reserve(params.size());
  fresh.reserve(params.size());
  // Both lists grow together. For parameters i and j, the pattern binds i at 0 and j at 1, and
  // fresh[0] and fresh[1] are their variables.
  for (std::size_t k = 0; k < params.size(); ++k) {
    patterns.push_back(bvar_pattern(k, params[k].name));
    fresh.push_back(params[k].fresh);
  }
  // A single parameter would still give a tuple pattern here, which is why finish_callable uses
  // lambda_of_param for that case.
  ast::LPattern pattern(ast::Pattern::tuple(std::move(patterns), ast::LaTeXMetadata()));
  return lambda_over(std::move(pattern), fresh, std::move(type_hint), std::move(body));
}

}  // namespace corvane::python
