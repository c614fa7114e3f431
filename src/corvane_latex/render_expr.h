// The expression renderer: an e-graph expression of the LaTeX universe into
// a LaTeX tree. Every bound variable already carries its own name, so
// nothing is named while rendering. Children are rendered at the
// precedence their context demands (0: the loosest, inside delimiters) and
// a node is parenthesised when its context binds tighter than it does.
//
// The renderer recurses once per level and stops with the internal error
// when the stack runs low; entry points run it through run_with_deep_stack.
#pragma once

#include <cstdint>
#include <string>

#include "corvane_ast/latex_doc.h"
#include "corvane_sarvik/ast/conversion_env.h"
#include "corvane_sarvik/ast/nodes.h"

namespace corvane::latex {

using LExprB = sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>;
using LTypeB = sarvik_ast::CVType<sarvik_ast::LaTeXUniverse>;
using LConditionB = sarvik_ast::Condition<sarvik_ast::LaTeXUniverse>;

// Lets the membership simplification rewrite the expression first (with the
// approximate typing rules); when it declines, renders it as given.
ast::LaTeX render_expr_latex_optimized(const LExprB& e, sarvik_ast::ConversionEnv env, std::uint64_t precedence);
ast::LaTeX render_expr_to_latex(const LExprB& e, sarvik_ast::ConversionEnv env, std::uint64_t precedence);
// One condition of a fold, a comprehension or a constraint family; its
// parts are rendered at 0.
ast::LaTeX render_condition_latex(const LConditionB& c, sarvik_ast::ConversionEnv env);
// The custom LaTeX of the name, else its text (names taken from custom
// LaTeX are written as given); a non-zero suffix as a subscript.
ast::LaTeX latex_name_lookup(const sarvik_ast::Variable& v, const sarvik_ast::ConversionEnv& env);

// The shortest decimal digits that read back as the same double, without
// exponent: "3", "0.5", "0.0000001", "-0", "NaN", "inf", "-inf"; past 2^53
// the digits are followed by zeros.
std::string scalar_text(double x);

}  // namespace corvane::latex
