// A whole problem as one display formula: an array of two columns holding
// the header, the objective, the constraints under "s.t." and a "where"
// section of the decision variables, placeholders, category labels and
// named expressions, each item list sorted by name case-insensitively.
#pragma once

#include <string>

#include "corvane_model/problem.h"
#include "corvane_sarvik/ast/conversion_env.h"

namespace corvane::latex {

// The name table of a problem: the custom LaTeX of every item that has
// one, and the set style of every placeholder, decision variable and named
// expression (Natural when its type is at most the dynamic natural).
sarvik_ast::LaTeXNameTable latex_name_table_for_problem(const model::Problem& p);

// On a stack sized for the deepest expression of the problem.
std::string render_problem_latex(const model::Problem& p, sarvik_ast::LaTeXNameTable names);

}  // namespace corvane::latex
