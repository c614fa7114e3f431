// Typed sum and difference of objective terms.
#include "corvane_typing/objective.h"

#include <fmt/format.h>

#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/lattice.h"

namespace corvane::typing {

namespace {
// Shared by add_typed and sub_typed. The operands are taken by value and moved into the node, so
// everything needed from them is read first.
ast::LExpr combine(ast::BinaryNumericOp op, ast::LExpr lhs, ast::LExpr rhs) {
  // Read before lhs and rhs are moved from. If neither span is real, the result carries rhs's.
  SrcSpan span = lhs.src_span.is_real() ? lhs.src_span : rhs.src_span;
  // Joined before the moves too. The join becomes the node's type, whichever operator was asked
  // for.
  auto t = join(type_of(lhs), type_of(rhs));
  if (!t) {
    throw InternalError(fmt::format("objective terms of types {} and {} have no common type",
                                    ast::display(type_of(lhs)), ast::display(type_of(rhs))));
  }
  return ast::LExpr(
      overloaded_binary_numeric(op, std::move(lhs), std::move(rhs), std::move(*t), binary_numeric_scalar_evidence()),
      span);
}
}  // namespace

ast::LExpr add_typed(ast::LExpr lhs, ast::LExpr rhs) {
  return combine(ast::BinaryNumericOp::Add, std::move(lhs), std::move(rhs));
}
ast::LExpr sub_typed(ast::LExpr lhs, ast::LExpr rhs) {
  return combine(ast::BinaryNumericOp::Sub, std::move(lhs), std::move(rhs));
}

}  // namespace corvane::typing
