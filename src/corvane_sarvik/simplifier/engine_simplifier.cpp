// The engine simplifier and its installation.
#include "corvane_sarvik/simplifier/engine_simplifier.h"

#include <utility>
#include <vector>

#include "corvane_sarvik/sets/assignments.h"
#include "corvane_sarvik/sets/optimize_sets.h"
#include "corvane_sarvik/simplifier/input_nodes.h"
#include "corvane_sarvik/typing/type_of_actions.h"

namespace corvane::sarvik_simplifier {
namespace engine_simplifier_detail {

// Both universes' overloads meet in one template. A comprehension without an assignment is
// returned before any action is built; for the others the type facts become actions, the set
// optimisation runs with them, and its result passes through with_input_nodes, which puts the
// input's own nodes back where they are equal. The may_optimize_sets overloads ask the same
// holds_assignment question, so a caller can learn beforehand whether a run would take place.
template <class X>
std::optional<sarvik_ast::Comprehension<X>> optimized(const sarvik_ast::Comprehension<X>& c,
                                                      sarvik_ast::TypeFacts<X> facts) {
  // No rule could change it; a run would cost an engine instance's
  // restore (milliseconds) for every sum a model converts.
  if (!sarvik_sets::holds_assignment(c)) return c;
  std::vector<sarvik::Action> actions;
  actions.reserve(facts.size());
  for (const sarvik_ast::TypeTableEntry<X>& entry : facts) actions.push_back(sarvik_typing::type_of_action(entry));
  auto result = sarvik_sets::optimize_sets(c, std::move(actions));
  // An empty optional means failure only; an unchanged comprehension is still a value, as the
  // early return above shows.
  if (!result.ok()) return std::nullopt;
  return with_input_nodes(c, std::move(result).value());
}

}  // namespace engine_simplifier_detail

std::optional<sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>> EngineSimplifier::optimize_sets(
    const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>& c,
    sarvik_ast::TypeFacts<sarvik_ast::AnalysisUniverse> facts) const {
  return engine_simplifier_detail::optimized(c, facts);
}

std::optional<sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>> EngineSimplifier::optimize_sets(
    const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>& c,
    sarvik_ast::TypeFacts<sarvik_ast::LaTeXUniverse> facts) const {
  return engine_simplifier_detail::optimized(c, facts);
}

// Keep this the same test as the early return in optimized: a stricter one here would hold back
// comprehensions that a run could change.
bool EngineSimplifier::may_optimize_sets(const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>& c) const {
  return sarvik_sets::holds_assignment(c);
}

bool EngineSimplifier::may_optimize_sets(const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>& c) const {
  return sarvik_sets::holds_assignment(c);
}

const EngineSimplifier& engine_simplifier() {
  // Built on the first call, with initialisation guarded against concurrent callers; its static
  // lifetime keeps the pointer given to the seam valid after installation returns.
  static const EngineSimplifier simplifier;
  return simplifier;
}

void install_engine_simplifier() { sarvik_ast::install_egraph_simplifier(&engine_simplifier()); }

}  // namespace corvane::sarvik_simplifier
