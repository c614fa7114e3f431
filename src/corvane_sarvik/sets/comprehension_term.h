// A comprehension as one engine term, (MkComprehension term conds), with
// conds the cons chain of its conditions, first condition outermost
// ((NilConditions) for none), over the universe's node codecs. The record's
// reflected declaration, from which both universes declare the sort
// "Comprehension" and its constructor, is comprehension_definition() of the
// vocabulary.
//
// Reading checks the head first (another head, a literal or a variable is
// UnexpectedTerm "Comprehension" with the term's text), then the argument
// count (ArityMismatch "Comprehension", 2), then decodes the term and the
// conditions in that order; the first decoder error comes back unchanged.
#pragma once

#include <string>

#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/term/term.h"

namespace corvane::sarvik_conversion {

template <class X>
struct Term<sarvik_ast::Comprehension<X>> {
  static std::string sort_name() { return "Comprehension"; }
  static sarvik::Expr to_expr(const sarvik_ast::Comprehension<X>& c);
  static ConversionResult<sarvik_ast::Comprehension<X>> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

extern template struct Term<sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>>;
extern template struct Term<sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>>;

}  // namespace corvane::sarvik_conversion
