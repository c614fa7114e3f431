// The exact membership simplification: the facts of the conversion, never
// the approximate typing rules.
#include "corvane_latex/membership.h"

#include <utility>

#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/ast/type_table.h"

namespace corvane::latex {

LExprB optimize_membership_with_rules(sarvik_ast::ConversionEnv env, const ast::LExpr& e) {
  sarvik_ast::CVExprTypeTable<sarvik_ast::LaTeXUniverse> facts;
  LExprB converted = sarvik_ast::expression_to_cvexpr<sarvik_ast::LaTeXUniverse>(e.inner, std::move(env), &facts);
  sarvik_ast::TypeFacts<sarvik_ast::LaTeXUniverse> view(facts.entries());
  if (auto simplified = sarvik_ast::egraph_simplifier().optimize_membership(false, converted, view)) {
    return std::move(*simplified);
  }
  return converted;
}

}  // namespace corvane::latex
