// The set-optimisation run, compiled once for each universe.
#include "corvane_sarvik/sets/optimize_sets.h"

#include <type_traits>
#include <utility>

#include "corvane_sarvik/kept_egraphs.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/schedule_spec.h"
#include "corvane_sarvik/sets/comprehension_term.h"
#include "corvane_sarvik/sets/set_optimization_rules.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"
#include "support/internal_error.h"

namespace corvane::sarvik_sets {
namespace optimize_sets_detail {

using sarvik_conversion::ConversionResult;
using sarvik_conversion::SarvikConversionError;
using sarvik_conversion::engine_result;

// Wraps the schedule as a program of one command, so a refusal comes back as the error of that
// single run.
sarvik::EngineResult<std::vector<sarvik::CommandOutput>> run_schedule(sarvik::EGraph& egraph,
                                                                      sarvik::Schedule schedule) {
  std::vector<sarvik::Command> program;
  program.push_back(sarvik::Command::RunSchedule{std::move(schedule)});
  return egraph.run_program(std::move(program));
}

// The three schedules of the run, in order.
std::vector<sarvik::Schedule> schedules() {
  using sarvik_conversion::schedule_run;
  using sarvik_conversion::schedule_saturate;
  using sarvik_conversion::schedule_seq;
  // Both sets sit inside one saturation because each can feed the other: a round runs the first,
  // then the second, and rounds repeat until neither changes anything. Merging v with u, for
  // example, turns an assignment between them into one of the form (Let x x), which
  // remove-identical then drops.
  auto pair = [](std::string_view first, std::string_view second) {
    std::vector<sarvik::Schedule> runs;
    runs.push_back(schedule_run(std::string(first)));
    runs.push_back(schedule_run(std::string(second)));
    return schedule_saturate(schedule_seq(std::move(runs)));
  };
  // Order matters. equate-vars matches only `assert` facts, which the first schedule derives from
  // the focused list. Inlining looks for an assignment directly before (NilConditions), and the
  // second schedule can expose one: in [let v = e, let w = w] the tail [let w = w] becomes equal
  // to the empty list, which leaves let v = e last.
  std::vector<sarvik::Schedule> out;
  out.push_back(pair(kComprehension, kPropagation));
  out.push_back(pair(kEquateVars, kRemoveIdentical));
  out.push_back(schedule_saturate(schedule_run(std::string(kInlineTrailingAssignments))));
  return out;
}

// A fresh instance with the program of X's universe declared.
template <class X>
sarvik::EGraph declared() {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  auto declare = [&]() -> sarvik_conversion::DeclareResult {
    // Any X other than LaTeXUniverse takes the analysis branch, and program() picks its label the
    // same way, so a further universe needs its own case in both.
    if constexpr (std::is_same_v<X, sarvik_ast::LaTeXUniverse>) {
      CORVANE_TRY(sarvik_conversion::declare_latex_universe(egraph));
    } else {
      CORVANE_TRY(sarvik_conversion::declare_analysis_universe(egraph));
    }
    // The typing layer before the program, as the runner's --set-optimisation
    // declares them, so that its programs replay this run.
    CORVANE_TRY(sarvik_typing::declare_typing_rules(egraph));
    return declare_set_optimization_program(egraph);
  };
  // The declared program is fixed and depends on no caller's input, so a refusal here is thrown as
  // an internal error instead of being returned.
  auto result = declare();
  if (!result.ok()) {
    throw corvane::InternalError("the set-optimisation program did not declare on a fresh e-graph: " +
                                 result.error().message());
  }
  return egraph;
}

// One static per X, initialised once on the first call even when threads race for it; the
// reference stays valid for later leases.
template <class X>
const sarvik_conversion::KeptProgram& program() {
  static const sarvik_conversion::KeptProgram kept{
      std::is_same_v<X, sarvik_ast::LaTeXUniverse> ? "set optimisation, LaTeX" : "set optimisation, analysis",
      &declared<X>};
  return kept;
}

// Rewrites by growing the class of the encoded comprehension, then reading its cheapest member.
// Take term v with conditions [i in A, let v = e]: propagation asserts the list and its tail [let
// v = e], inlining merges v with e and that tail with the empty list, and extraction can then give
// term e with [i in A]. Each step returns early on the first error.
template <class X>
ConversionResult<sarvik_ast::Comprehension<X>> run(sarvik::EGraph& egraph,
                                                    const sarvik_ast::Comprehension<X>& comprehension,
                                                    std::vector<sarvik::Action> actions) {
  using Codec = sarvik_conversion::Term<sarvik_ast::Comprehension<X>>;
  // Encoded once and used twice: the focus fact puts it into the e-graph, and evaluating the same
  // expression after the schedules finds the class it has been merged into.
  const sarvik::Expr root = Codec::to_expr(comprehension);
  std::vector<sarvik::Action> focus;
  focus.push_back(sarvik_typing::insert(sarvik_typing::call("focus", {root})));
  CORVANE_TRY(engine_result(sarvik_conversion::run_commands(egraph, std::move(focus))));
  CORVANE_TRY(engine_result(sarvik_conversion::run_commands(egraph, std::move(actions))));
  for (sarvik::Schedule& schedule : schedules()) CORVANE_TRY(engine_result(run_schedule(egraph, std::move(schedule))));

  auto [sort, value] = CORVANE_TRY(engine_result(egraph.eval_expr(root)));
  sarvik::CheapestTerm best = CORVANE_TRY(engine_result(egraph.extract_cheapest_term(sort, value)));
  return Codec::from_term(best.termdag, best.term);
}

}  // namespace optimize_sets_detail

template <class X>
sarvik_conversion::ConversionResult<sarvik_ast::Comprehension<X>> optimize_sets(
    const sarvik_ast::Comprehension<X>& comprehension, std::vector<sarvik::Action> actions) {
  // A kept instance, restored to its declared state after the run.
  sarvik_conversion::KeptEGraph lease = sarvik_conversion::lease_kept_egraph(optimize_sets_detail::program<X>());
  // The lease is taken before the try, so the handler can still reach it; an InternalError thrown
  // while taking it goes on to the caller.
  try {
    return optimize_sets_detail::run(lease.egraph(), comprehension, std::move(actions));
  } catch (const corvane::InternalError& error) {
    // A throw can cut the engine off partway through a command, so the lease is marked here.
    // Refusals returned as error values do not come this way.
    lease.spoil();
    // The codecs' and the engine's depth limits: input nested past the
    // largest worker stack. The caller keeps its comprehension.
    return corvane::err(sarvik_conversion::SarvikConversionError::sarvik_error(error.what()));
  }
}

template sarvik_conversion::ConversionResult<sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>> optimize_sets(
    const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>&, std::vector<sarvik::Action>);
template sarvik_conversion::ConversionResult<sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>> optimize_sets(
    const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>&, std::vector<sarvik::Action>);

}  // namespace corvane::sarvik_sets
