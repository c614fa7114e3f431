// The few expressions that say where a key component or an index ranges (a
// range's bound, a set, a category's labels) as e-graph terms, without the
// full conversion: literals, names, tuples, label iteration and numeric
// binary operations keep their structure; anything else becomes its
// printed text.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_latex/render_expr.h"

namespace corvane::latex {

// Recurses through tuples and binary operations; runs inside the
// renderers' deep-stack run.
LExprB expr_to_domain_term(const ast::Expr& e);

}  // namespace corvane::latex
