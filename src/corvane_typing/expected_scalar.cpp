// Expected-scalar checks.
#include "corvane_typing/expected_scalar.h"

#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"

namespace corvane::typing {

namespace {

// The expression back when its recorded type is at most `required`; the
// mismatch names the required type second, as the message reads.
Result<ast::LExpr, TypingError> expect_at_most(ast::LExpr typed, const Type& required) {
  const Type& actual = type_of(typed);
  if (is_subtype(actual, required)) return typed;
  return err(typing_error(te::TypeMismatch{ast::display(required), ast::display(actual), SrcSpan()}));
}

}  // namespace

// The required types are handles of their own, made once and never freed:
// a copy of the process-wide scalar per check had been an atomic count on
// one line that every pool worker checking a constraint's sides contended
// for.
Result<ast::LExpr, TypingError> expect_natural_type(ast::LExpr typed) {
  static const Type* const kNatural = new Type(scalar(Stage::Static, ScalarKind::Natural));
  return expect_at_most(std::move(typed), *kNatural);
}

Result<ast::LExpr, TypingError> expect_float_type(ast::LExpr typed) {
  static const Type* const kFloat = new Type(scalar(Stage::Dynamic, ScalarKind::Float));
  return expect_at_most(std::move(typed), *kFloat);
}

Result<ast::ScalarKind, ConversionError> comparison_scalar_kind(const ast::Type& t) {
  if (const auto* s = t.dyn<ast::ty::Scalar>()) return s->kind;
  if (t.is<ast::ty::RangeNat>()) return ScalarKind::Natural;
  std::string printed = ast::display(t);
  return err(ConversionError::invalid_logical_operation("comparison", printed, printed));
}

}  // namespace corvane::typing
