// Decision variables as LaTeX: the symbol, the number set of the kind, the
// bounds as a chain of inequalities over the variable's index names, and
// the sentence of its dimensions and kind (or its keys).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "corvane_ast/latex_doc.h"
#include "corvane_model/decision_variable.h"
#include "corvane_sarvik/ast/conversion_env.h"

namespace corvane::latex {

// The custom LaTeX as given, else the name as text.
ast::LaTeX decision_var_symbol_latex(const model::DecisionVariable& v);
// None for a binary variable: lower \leq symbol (subscripted by the index
// names) \leq upper.
std::optional<ast::LaTeX> decision_var_bounds_latex(const model::DecisionVariable& v,
                                                    const sarvik_ast::LaTeXNameTable& names);
ast::LaTeX decision_var_description_latex(const model::DecisionVariable& v);
// One bound: an expression, subscripted by the names when it is an array
// or a dictionary, or a function applied to free variables of the names.
ast::LaTeX bound_latex(const model::DecisionVarBound& bound, const std::vector<std::string>& index_names,
                       const sarvik_ast::LaTeXNameTable& names);
// A function bound's body applied to free variables of the names, each
// typed by its part of the argument type. The checked wrapper guarantees
// a lambda node of arrow type: anything else is an internal error.
ast::LExpr applied_to_index_names(const ast::LExpr& function, const std::vector<std::string>& names);
// The first n of i, j, k, l, m, n, i_1, j_1, ...
std::vector<std::string> index_names(std::size_t n);

// The notebook display "$$<symbol>\in <set>[,<bounds>],\quad <sentence>
// [,\text{<description>}]$$", on a stack sized for the bounds.
std::string render_parameter_latex(const model::DecisionVariable& v, const sarvik_ast::LaTeXNameTable& names);

}  // namespace corvane::latex
