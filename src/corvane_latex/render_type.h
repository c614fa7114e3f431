// The type renderer: an e-graph type of the LaTeX universe into LaTeX, in
// mathematical notation; container types as an upright operator name with
// a bracketed argument list. Expressions inside types go through the
// expression renderer.
#pragma once

#include <cstdint>
#include <string>

#include "corvane_ast/latex_doc.h"
#include "corvane_ast/type.h"
#include "corvane_latex/render_expr.h"

namespace corvane::latex {

ast::LaTeX render_type_latex(const LTypeB& t, sarvik_ast::ConversionEnv env, std::uint64_t precedence);
// A model type converted and rendered in an environment of its own,
// made from the table.
ast::LaTeX model_type_latex(const ast::Type& t, const sarvik_ast::LaTeXNameTable& names, std::uint64_t precedence);
// "$$" + the type's rendering + "$$": the notebook display of a type.
std::string render_type_repr_latex(const ast::Type& t, const sarvik_ast::LaTeXNameTable& names);

}  // namespace corvane::latex
