// The declining simplifier and the installation point.
#include "corvane_sarvik/ast/egraph_simplifier.h"

namespace corvane::sarvik_ast {

std::optional<Comprehension<AnalysisUniverse>> EgraphSimplifier::optimize_sets(
    const Comprehension<AnalysisUniverse>&, TypeFacts<AnalysisUniverse>) const {
  return std::nullopt;
}
std::optional<Comprehension<LaTeXUniverse>> EgraphSimplifier::optimize_sets(const Comprehension<LaTeXUniverse>&,
                                                                            TypeFacts<LaTeXUniverse>) const {
  return std::nullopt;
}
std::optional<CVExpr<LaTeXUniverse>> EgraphSimplifier::optimize_membership(
    bool, const CVExpr<LaTeXUniverse>&, std::optional<TypeFacts<LaTeXUniverse>>) const {
  return std::nullopt;
}
std::optional<Comprehension<LaTeXUniverse>> EgraphSimplifier::simplify_comprehension(
    const Comprehension<LaTeXUniverse>&, TypeFacts<LaTeXUniverse>) const {
  return std::nullopt;
}

namespace {
// Conversions run on the Python thread (or a deep-stack worker it waits
// for), so the pointer needs no synchronisation.
const EgraphSimplifier kDeclining;
const EgraphSimplifier* installed = &kDeclining;
}  // namespace

const EgraphSimplifier& egraph_simplifier() { return *installed; }

const EgraphSimplifier* install_egraph_simplifier(const EgraphSimplifier* s) {
  const EgraphSimplifier* previous = installed == &kDeclining ? nullptr : installed;
  installed = s ? s : &kDeclining;
  return previous;
}

}  // namespace corvane::sarvik_ast
