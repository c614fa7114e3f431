// The one simplifier behind the seam of corvane_sarvik/ast/egraph_simplifier.h:
// set optimisation as the engine simplifier runs it, and the membership
// and comprehension simplifications of LaTeX rendering. Every failure is a
// decline, so the renderers keep what they built. The extension module
// installs it once, at initialisation.
#pragma once

#include <optional>

#include "corvane_sarvik/simplifier/engine_simplifier.h"

namespace corvane::latex_engine {

class LaTeXEngineSimplifier : public sarvik_simplifier::EngineSimplifier {
 public:
  using sarvik_simplifier::EngineSimplifier::optimize_sets;

  // The facts, when given, enter after the expression.
  std::optional<sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>> optimize_membership(
      bool approximate, const sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>& e,
      std::optional<sarvik_ast::TypeFacts<sarvik_ast::LaTeXUniverse>> facts) const override;

  // On a prepared instance: the facts (a refused one is dropped), then the
  // exact membership schedule.
  std::optional<sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>> simplify_comprehension(
      const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>& c,
      sarvik_ast::TypeFacts<sarvik_ast::LaTeXUniverse> facts) const override;
};

// The process's one simplifier.
const LaTeXEngineSimplifier& latex_engine_simplifier();

// Installs it behind the seam.
void install_latex_engine_simplifier();

}  // namespace corvane::latex_engine
