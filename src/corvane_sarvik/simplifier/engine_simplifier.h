// The engine's answer to the seam of corvane_sarvik/ast/egraph_simplifier.h:
// set optimisation of the comprehensions that expression conversion builds
// runs optimize_sets of the comprehension's universe with the conversion's
// type facts (one type_of action per recorded entry, in record order). A
// comprehension without an assignment condition comes back as it is,
// without a run: no rule of set optimisation could change it. A
// failed run is a decline, so the converter keeps the comprehension as it
// built it. The other operations of the seam decline as the base does.
//
// The extension module installs it once, at initialisation; conversions run
// on the Python thread under the interpreter lock (or a deep-stack worker
// it waits for), and the engine spreads each run over its own pool.
#pragma once

#include <optional>

#include "corvane_sarvik/ast/egraph_simplifier.h"

namespace corvane::sarvik_simplifier {

class EngineSimplifier : public sarvik_ast::EgraphSimplifier {
 public:
  std::optional<sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>> optimize_sets(
      const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>& c,
      sarvik_ast::TypeFacts<sarvik_ast::AnalysisUniverse> facts) const override;
  std::optional<sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>> optimize_sets(
      const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>& c,
      sarvik_ast::TypeFacts<sarvik_ast::LaTeXUniverse> facts) const override;
  // Only a comprehension with an assignment: no rule changes any other.
  bool may_optimize_sets(const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>& c) const override;
  bool may_optimize_sets(const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>& c) const override;
};

// The process's one engine simplifier.
const EngineSimplifier& engine_simplifier();

// Installs the process's engine simplifier behind the seam.
void install_engine_simplifier();

}  // namespace corvane::sarvik_simplifier
