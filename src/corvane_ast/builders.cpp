// Small node builders.
#include "corvane_ast/builders.h"

#include <utility>
#include <vector>

namespace corvane::ast {

LExpr make_subscript(LExpr base, LExpr index) {
  // The vector is filled by push_back because a braced list would copy the handle instead of
  // moving it.
  std::vector<LExpr> subscripts;
  subscripts.push_back(std::move(index));
  return LExpr(Expr::make(node::Subscript{std::move(base), Located<std::vector<LExpr>>(std::move(subscripts)),
                                          LaTeXMetadata()}));
}

LExpr make_fvar(Symbol name) { return LExpr(Expr::make(node::FVar{name, LaTeXMetadata()})); }
LExpr make_fvar(std::string_view name) { return make_fvar(Symbol::intern(name)); }

// Both numbers are stored as given, and nothing here checks that a binder encloses the result.
LExpr make_bvar(std::uint64_t binder_index, std::uint64_t var_offset) {
  return LExpr(Expr::make(node::BVar{BoundVar{binder_index, var_offset}, LaTeXMetadata()}));
}

LExpr make_int(std::int64_t value) {
  return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::integer(value)), LaTeXMetadata()}));
}

LExpr make_float(double value) {
  return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::floating(value)), LaTeXMetadata()}));
}

LExpr make_binary(BinaryNumericOp op, LExpr lhs, LExpr rhs) {
  return LExpr(Expr::make(
      node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(op), std::move(lhs), std::move(rhs), LaTeXMetadata()}));
}

// The body is taken as it stands, so a variable the lambda should bind must already be a BVar. In
// the demo abstract_fvars first turns i into BVar{0, 0}, and this call then wraps the closed body.
LExpr make_lam(Pattern pattern, LExpr body) {
  return LExpr(Expr::make(node::Lam{LPattern(std::move(pattern)), std::nullopt, std::move(body), LaTeXMetadata()}));
}

}  // namespace corvane::ast
