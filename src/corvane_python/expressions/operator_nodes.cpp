// Node builders of the Python operators.
#include "corvane_python/expressions/operator_nodes.h"

#include <utility>

namespace corvane::python {

using ast::Expr;
using ast::LaTeXMetadata;
using ast::LExpr;
using ast::Located;
using ast::SrcSpan;

// Only the new node and its operator take the span; the operands are moved in with the spans they
// already carry.
LExpr binary_numeric_node(ast::BinaryNumericOp op, LExpr lhs, LExpr rhs, SrcSpan span) {
  return LExpr(Expr::make(ast::node::OverloadedBinaryNumeric{Located<ast::BinaryNumericOp>(op, span), std::move(lhs),
                                                             std::move(rhs), LaTeXMetadata()}),
               span);
}

LExpr binary_logical_node(ast::BinaryLogicalOp op, LExpr lhs, LExpr rhs, SrcSpan span) {
  return LExpr(Expr::make(ast::node::OverloadedBinaryLogical{Located<ast::BinaryLogicalOp>(op, span), std::move(lhs),
                                                             std::move(rhs), LaTeXMetadata()}),
               span);
}

LExpr power_node(LExpr base, LExpr exponent, std::optional<LExpr> modulo, SrcSpan span) {
  // Built without a span because its place is not known yet: it is either the result or the left
  // operand of a remainder.
  LExpr power(Expr::make(ast::node::OverloadedBinaryNumeric{Located<ast::BinaryNumericOp>(ast::BinaryNumericOp::Pow),
                                                            std::move(base), std::move(exponent), LaTeXMetadata()}));
  if (!modulo) {
    // With no modulo the power is itself the outermost node, so it takes the caller's span.
    power.src_span = span;
    return power;
  }
  // pow(x, 2, 5) becomes Rem(Pow(x, 2), 5), with the span on the Rem node alone.
  return LExpr(Expr::make(ast::node::OverloadedBinaryNumeric{Located<ast::BinaryNumericOp>(ast::BinaryNumericOp::Rem),
                                                             std::move(power), std::move(*modulo), LaTeXMetadata()}),
               span);
}

LExpr comparison_node(ast::ComparisonOp op, LExpr lhs, LExpr rhs, SrcSpan span) {
  // Since the operator has no span, _expression_spans shows None in its place for a comparison.
  return LExpr(Expr::make(ast::node::OverloadedComparison{
                   ast::Comparison{Located<ast::ComparisonOp>(op), std::move(lhs), std::move(rhs), LaTeXMetadata()}}),
               span);
}

LExpr negation_node(LExpr arg, SrcSpan span) {
  return LExpr(Expr::make(ast::node::OverloadedUnaryNumeric{Located<ast::UnaryNumericOp>(ast::UnaryNumericOp::Neg, span),
                                                            std::move(arg), LaTeXMetadata()}),
               span);
}

}  // namespace corvane::python
