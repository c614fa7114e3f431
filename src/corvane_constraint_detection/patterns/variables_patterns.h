// The builders of `Variables` terms (sets of decision variables) that the
// detection predicates and the SOS1 rules use as patterns or action terms.
// A symbol becomes the pattern variable of its text; nothing here fails.
#pragma once

#include <vector>

#include "corvane_sarvik/ast/nodes.h"
#include "sarvik/sarvik-ast/expr.h"
#include "support/symbol.h"

namespace corvane::detection {

// (VarsSet a)
sarvik::Expr vars_set_pattern(Symbol a);
// (VarsVar a s), s the Exprs list of the subscripts ((NilExprs) for none)
sarvik::Expr vars_var_pattern(Symbol a, const std::vector<sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>>& subs);
// (VarsVar a b), b standing for the whole subscript list
sarvik::Expr vars_var_subs_pattern(Symbol a, Symbol b);
// (VarsUnion a b)
sarvik::Expr vars_union_pattern(Symbol a, Symbol b);
// (VarsFamily a b), a standing for the whole condition list
sarvik::Expr vars_family_pattern(Symbol a, Symbol b);
// (VarsFamily c body), c the Conditions list ((NilConditions) for none)
sarvik::Expr vars_family_conditions_pattern(
    const std::vector<sarvik_ast::Condition<sarvik_ast::AnalysisUniverse>>& conditions, sarvik::Expr body);

}  // namespace corvane::detection
