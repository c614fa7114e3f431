// The terms of the LaTeX universe's formatting data: the set kind of a
// membership ((SGeneral ) or (SNatural )), one subscript style ((Sub ),
// (Sup ), (Bracket ) or (Parens )), and the custom LaTeX of an Ext node,
// which reaches the engine as its rendered text and comes back as raw text
// that renders the same.
#pragma once

#include <string>

#include "corvane_ast/latex_metadata.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/term/term.h"

namespace corvane::sarvik_conversion {

// ArityMismatch names the kind without its "S" ("General").
template <>
struct Term<ast::SetKind> {
  static std::string sort_name() { return "SetKind"; }
  static sarvik::Expr to_expr(ast::SetKind value);
  static sarvik::Expr to_pattern(ast::SetKind value) { return to_expr(value); }
  static ConversionResult<ast::SetKind> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

template <>
struct Term<ast::SubscriptStyle> {
  static std::string sort_name() { return "SubscriptStyle"; }
  static sarvik::Expr to_expr(ast::SubscriptStyle value);
  static sarvik::Expr to_pattern(ast::SubscriptStyle value) { return to_expr(value); }
  static ConversionResult<ast::SubscriptStyle> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// A string literal of the fragment's text; any other term is
// UnexpectedTerm "LaTeX literal".
template <>
struct Term<sarvik_ast::RawLaTeX> {
  static std::string sort_name() { return "String"; }
  static sarvik::Expr to_expr(const sarvik_ast::RawLaTeX& value);
  static sarvik::Expr to_pattern(const sarvik_ast::RawLaTeX& value) { return to_expr(value); }
  static ConversionResult<sarvik_ast::RawLaTeX> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

}  // namespace corvane::sarvik_conversion
