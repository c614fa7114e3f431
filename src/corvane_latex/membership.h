// The membership simplification of a type-checked model expression: its
// conversion records the types of its sub-expressions, and those facts let
// the simplifier mark memberships in natural numbers as index ranges. The
// plain conversion is the answer whenever the simplifier declines.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_latex/render_expr.h"
#include "corvane_sarvik/ast/conversion_env.h"

namespace corvane::latex {

// Runs inside a deep-stack run (as every renderer does): the conversion
// recurses once per level.
LExprB optimize_membership_with_rules(sarvik_ast::ConversionEnv env, const ast::LExpr& e);

}  // namespace corvane::latex
