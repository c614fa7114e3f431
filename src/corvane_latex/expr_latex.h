// The entry through which a model expression (typed, or as the user built
// it) becomes LaTeX: a custom rendering of the root hides the expression;
// otherwise it is converted into e-graph nodes and rendered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corvane_ast/expr.h"
#include "corvane_ast/latex_doc.h"
#include "corvane_sarvik/ast/conversion_env.h"

namespace corvane::latex {

ast::LaTeX expr_to_latex(const ast::LExpr& e, sarvik_ast::ConversionEnv env, std::uint64_t precedence);
// "$$" + the rendering + "$$": the notebook display of an expression. Runs
// on a stack sized for the expression's depth; beyond the cap it stops
// with the internal error.
std::string render_expr_repr_latex(const ast::LExpr& e, const sarvik_ast::LaTeXNameTable& names);

// The notebook display of a named expression: its symbol (the custom LaTeX
// as given, else the name as text), " = ", its definition and, when set,
// its description in \text, as given.
std::string render_named_expr_repr_latex(Symbol name, const std::optional<std::string>& custom_latex,
                                         const ast::LExpr& definition, const std::optional<std::string>& description,
                                         const sarvik_ast::LaTeXNameTable& names);

}  // namespace corvane::latex
