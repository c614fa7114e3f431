// The e-graph nodes of either universe as engine expressions, with exactly
// the constructors, argument orders and list sorts the universes declare:
// each variant is a call of its constructor over its fields in order
// (types: the variant's name + "Ty"); "Exprs" and "Conditions" are cons
// chains, "ExprPairs", "Types", "ArrayDims", "Strs" and "SubscriptStyles"
// "Mk" + sort over (vec-of ...) or (vec-empty ). The extension positions
// are "MkNoExt" in the analysis universe; in the LaTeX universe the
// subscript styles, the set kind and the custom LaTeX's text. A sub-node
// that occurs twice is written twice. Encoding cannot fail; input nested
// deeper than the largest worker stack allows stops with an InternalError.
#pragma once

#include "corvane_sarvik/ast/nodes.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::sarvik_conversion {

template <class X>
sarvik::Expr to_expr(const sarvik_ast::CVExpr<X>& e);
template <class X>
sarvik::Expr to_expr(const sarvik_ast::Condition<X>& c);
template <class X>
sarvik::Expr to_expr(const sarvik_ast::CVExprPair<X>& p);
template <class X>
sarvik::Expr to_expr(const sarvik_ast::CVType<X>& t);
template <class X>
sarvik::Expr to_expr(const sarvik_ast::ArrayDim<X>& d);
// (OptionalType_none ) or (OptionalType_some t)
template <class X>
sarvik::Expr to_expr(const sarvik_ast::OptionalCVType<X>& t);

#define CORVANE_SARVIK_NODE_ENCODING_EXTERN(X)                                      \
  extern template sarvik::Expr to_expr<X>(const sarvik_ast::CVExpr<X>&);           \
  extern template sarvik::Expr to_expr<X>(const sarvik_ast::Condition<X>&);        \
  extern template sarvik::Expr to_expr<X>(const sarvik_ast::CVExprPair<X>&);       \
  extern template sarvik::Expr to_expr<X>(const sarvik_ast::CVType<X>&);           \
  extern template sarvik::Expr to_expr<X>(const sarvik_ast::ArrayDim<X>&);         \
  extern template sarvik::Expr to_expr<X>(const sarvik_ast::OptionalCVType<X>&);
CORVANE_SARVIK_NODE_ENCODING_EXTERN(sarvik_ast::AnalysisUniverse)
CORVANE_SARVIK_NODE_ENCODING_EXTERN(sarvik_ast::LaTeXUniverse)
#undef CORVANE_SARVIK_NODE_ENCODING_EXTERN

}  // namespace corvane::sarvik_conversion
