// Typed negation of objective terms.
#include "corvane_model/negate_typed.h"

#include <string>

#include "corvane_typing/builders.h"
#include "corvane_typing/unary_numeric.h"
#include "support/internal_error.h"

namespace corvane::model {

// Builds the node for -operand directly: it resolves negation on the type the operand already
// carries, then attaches the result type and its evidence as the node's extension. A refused
// resolution throws instead of returning an error.
ast::LExpr negate_typed(ast::LExpr operand) {
  // Read before operand is moved into the node, because the result is located with it.
  const ast::SrcSpan span = operand.src_span;
  auto resolved = typing::resolve_unary_numeric(typing::type_of(operand), ast::UnaryNumericOp::Neg, span);
  if (!resolved.ok()) {
    throw InternalError("cannot negate an objective term: " + resolved.error().error.message());
  }
  auto [type, dict] = std::move(resolved).value();
  ast::Extension ext = ast::WithTypeAndDictionary{std::move(type), typing::make_evidence(std::move(dict)),
                                                  ast::LaTeXMetadata{}};
  return ast::LExpr(ast::Expr::make(ast::node::OverloadedUnaryNumeric{
                        ast::Located<ast::UnaryNumericOp>(ast::UnaryNumericOp::Neg), std::move(operand), std::move(ext)}),
                    span);
}

}  // namespace corvane::model
