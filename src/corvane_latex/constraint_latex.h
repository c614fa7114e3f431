// The constraint renderer. A single comparison is its two sides with the
// operator between them; a family is its comparison, then "\quad \forall ",
// the bound variables, "\;\text{s.t.}\;" and the conditions of its index
// set. The index set is first taken apart into conditions, refined by the
// declared type of the dictionary or array it ranges over, and offered to
// the set and membership simplifications; each falls back to the form it
// was given.
#pragma once

#include <string>

#include "corvane_ast/latex_doc.h"
#include "corvane_model/constraint.h"
#include "corvane_sarvik/ast/conversion_env.h"

namespace corvane::latex {

// Neither the name nor an environment: the callers place those. Runs
// inside a deep-stack run.
ast::LaTeX render_constraint_latex(const model::Constraint& c, sarvik_ast::ConversionEnv env);

// "$$\text{<escaped name>}\colon \quad <constraint>$$", on a stack sized
// for the constraint's depth.
std::string render_constraint_repr_latex(const model::Constraint& c, const sarvik_ast::LaTeXNameTable& names);

}  // namespace corvane::latex
