// The declarations of a set-optimisation run above its universe and
// typing layer.
#include <string>

#include "corvane_sarvik/sets/set_optimization_rules.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::sarvik_sets {
namespace {

// The four builders below return the engine's own error type, while this program reports
// conversion errors; the wrapper lets one CORVANE_TRY chain carry both.
sarvik_conversion::DeclareResult converted(sarvik::EngineResult<corvane::Unit> done) {
  if (!done.ok()) return corvane::Err{sarvik_conversion::SarvikConversionError::from_engine_error(done.error())};
  return corvane::Unit{};
}

}  // namespace

sarvik_conversion::DeclareResult declare_set_optimization_program(sarvik::EGraph& egraph) {
  // The sorts Comprehension and Expr must exist already, since these relations take them as
  // arguments.
  CORVANE_TRY(sarvik_typing::run(egraph, sarvik_typing::relation("focus", {"Comprehension"})));
  CORVANE_TRY(sarvik_typing::run(egraph, sarvik_typing::relation("concludes", {"Expr"})));
  CORVANE_TRY(sarvik_conversion::declare_condition_functions(egraph));
  // Already returns a DeclareResult, so it needs no wrapper.
  CORVANE_TRY(declare_set_optimization_rules(egraph));
  // The order of these four does not decide when their rules fire; the run's schedules name each
  // set.
  CORVANE_TRY(converted(declare_comprehension_rules(egraph)));
  CORVANE_TRY(converted(declare_equate_vars_rules(egraph)));
  CORVANE_TRY(converted(declare_remove_identical_rules(egraph)));
  CORVANE_TRY(converted(declare_inline_trailing_assignments_rules(egraph)));
  return corvane::Unit{};
}

}  // namespace corvane::sarvik_sets
