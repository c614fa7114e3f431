// Expected-scalar checks.
#include "corvane_typing/expected_scalar.h"

#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"

namespace corvane::typing {

Result<ast::LExpr, TypingError> expect_natural_type(ast::LExpr typed) {
  const Type natural = scalar(Stage::Static, ScalarKind::Natural);
  const Type& actual = type_of(typed);
  if (is_subtype(actual, natural)) return typed;
  return err(typing_error(te::TypeMismatch{ast::display(natural), ast::display(actual), SrcSpan()}));
}

Result<ast::ScalarKind, ConversionError> comparison_scalar_kind(const ast::Type& t) {
  if (const auto* s = t.dyn<ast::ty::Scalar>()) return s->kind;
  if (t.is<ast::ty::RangeNat>()) return ScalarKind::Natural;
  std::string printed = ast::display(t);
  return err(ConversionError::invalid_logical_operation("comparison", printed, printed));
}

}  // namespace corvane::typing
