// The comprehension codec, compiled once for each universe.
#include "corvane_sarvik/sets/comprehension_term.h"

#include <utility>
#include <vector>

#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/node_decoding.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/term/list_decode.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "corvane_sarvik/vec_repr.h"

namespace corvane::sarvik_conversion {

// Argument order is the contract between the two directions: the term goes in at position 0 and
// the conditions at position 1, where from_term reads them back. Conditions a, b over a term t
// give (MkComprehension t (ConsConditions a (ConsConditions b (NilConditions)))).
template <class X>
sarvik::Expr Term<sarvik_ast::Comprehension<X>>::to_expr(const sarvik_ast::Comprehension<X>& c) {
  // from_term decodes with this same list sort, so both directions agree on the names of the
  // chain's constructors.
  const ListSort& sort = conditions_list_sort();
  std::vector<sarvik::Expr> args;
  args.push_back(sarvik_conversion::to_expr(c.term));
  args.push_back(vec_to_expr(sort.name, sort.repr, c.conditions,
                             [](const sarvik_ast::Condition<X>& k) { return sarvik_conversion::to_expr(k); }));
  return sarvik_typing::call("MkComprehension", std::move(args));
}

template <class X>
ConversionResult<sarvik_ast::Comprehension<X>> Term<sarvik_ast::Comprehension<X>>::from_term(
    const sarvik::TermDag& dag, sarvik::TermId id) {
  // read_record has checked the count of 2 by the time it succeeds, which keeps both indexes below
  // in range.
  const std::span<const sarvik::TermId>* args =
      CORVANE_TRY(read_record(dag, id, "MkComprehension", "Comprehension", 2));
  sarvik_ast::CVExpr<X> term = CORVANE_TRY(cvexpr_from_term<X>(dag, (*args)[0]));
  std::vector<sarvik_ast::Condition<X>> conditions =
      CORVANE_TRY(vec_from_term(conditions_list_sort(), dag, (*args)[1], &condition_from_term<X>));
  return sarvik_ast::Comprehension<X>{std::move(term), std::move(conditions)};
}

// The header declares these two extern, so their code has to be emitted here.
template struct Term<sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>>;
template struct Term<sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>>;

}  // namespace corvane::sarvik_conversion
