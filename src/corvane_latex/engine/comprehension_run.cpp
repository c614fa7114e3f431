// One schedule over a comprehension on a prepared instance.
#include <utility>
#include <vector>

#include "corvane_latex/engine/membership_engine.h"
#include "corvane_latex/engine/run_steps.h"
#include "corvane_latex/engine/set_kinds.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/sets/comprehension_term.h"

namespace corvane::latex_engine {

using sarvik_conversion::engine_result;
using Codec = sarvik_conversion::Term<LaTeXComprehension>;

// Encodes the comprehension and evaluates it, so that its classes exist before the schedule runs.
// The expression is returned, not its value, because read_comprehension evaluates it once more
// after the run. Encoding a second time would not do: each conversion draws new nonces.
sarvik_conversion::ConversionResult<sarvik::Expr> add_comprehension(sarvik::EGraph& egraph,
                                                                     const LaTeXComprehension& comprehension) {
  sarvik::Expr root = Codec::to_expr(comprehension);
  CORVANE_TRY(engine_result(egraph.eval_expr(root)));
  return root;
}

// Wraps the schedule as a program of one command. What the run reports is dropped; only a failure
// reaches the caller.
sarvik_conversion::ConversionResult<corvane::Unit> run_schedule_once(sarvik::EGraph& egraph, sarvik::Schedule schedule) {
  std::vector<sarvik::Command> program;
  program.push_back(sarvik::Command::RunSchedule{std::move(schedule)});
  CORVANE_TRY(engine_result(egraph.run_program(std::move(program))));
  return corvane::Unit{};
}

// Takes the root that add_comprehension returned for the same comprehension on the same instance,
// and reads the cheapest term of its class.
sarvik_conversion::ConversionResult<LaTeXComprehension> read_comprehension(sarvik::EGraph& egraph,
                                                                           const LaTeXComprehension& comprehension,
                                                                           const sarvik::Expr& root) {
  // The root again: the run may have merged its class.
  auto [sort, value] = CORVANE_TRY(engine_result(egraph.eval_expr(root)));
  sarvik::CheapestTerm best = CORVANE_TRY(engine_result(egraph.extract_cheapest_term(sort, value)));
  LaTeXComprehension extracted = CORVANE_TRY(Codec::from_term(best.termdag, best.term));
  // Only the kinds of the memberships are taken from the engine when the
  // shapes agree, as for expressions; a schedule that rewrote more gives
  // its comprehension as extracted.
  using E = sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>;
  namespace ex = sarvik_ast::expr;
  // Both sides are wrapped as set comprehensions because carry_set_kinds works on expressions. The
  // name `before` also keeps alive the node whose address is the key below.
  const E before = E::make(ex::SetComprehension<sarvik_ast::LaTeXUniverse>{comprehension.term, comprehension.conditions});
  const E after = E::make(ex::SetComprehension<sarvik_ast::LaTeXUniverse>{extracted.term, extracted.conditions});
  auto carried = carry_set_kinds(before, ExtractedBinders{{&before.node(), after}});
  // A failed carry is no error here: it selects the extracted comprehension as the answer.
  if (!carried.ok()) return extracted;
  const auto& whole = *carried.value().get_if<ex::SetComprehension<sarvik_ast::LaTeXUniverse>>();
  return LaTeXComprehension{whole.term, whole.conditions};
}

// The rule sets the schedule names must be declared already, and type facts entered, since nothing
// here adds them. The first step that fails ends the call.
sarvik_conversion::ConversionResult<LaTeXComprehension> simplify_comprehension_with_schedule(
    sarvik::EGraph& egraph, sarvik::Schedule schedule, const LaTeXComprehension& comprehension) {
  const sarvik::Expr root = CORVANE_TRY(add_comprehension(egraph, comprehension));
  CORVANE_TRY(run_schedule_once(egraph, std::move(schedule)));
  return read_comprehension(egraph, comprehension, root);
}

}  // namespace corvane::latex_engine
