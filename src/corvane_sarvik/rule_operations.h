// The rule-set and command operations: how the modelling layer declares
// rule sets, adds rewrites and rules and runs top-level actions on an
// e-graph without writing command text. Each builds its commands as values
// with a code span naming this library's source (it shows only in the
// engine's messages) and returns what the engine's run of them returns.
// Expressions, facts and actions are moved into the commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_sarvik/sarvik_conversion_error.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/ground_facts.h"
#include "support/result.h"

namespace corvane::sarvik_conversion {

using RunResult = sarvik::EngineResult<std::vector<sarvik::CommandOutput>>;

// An engine result with a refusal as SarvikError carrying the engine's
// message; the engine's error itself is dropped.
template <class T>
corvane::Result<T, SarvikConversionError> engine_result(sarvik::EngineResult<T> result) {
  if (!result.ok()) return corvane::err(SarvikConversionError::from_engine_error(result.error()));
  return std::move(result.value());
}

// Declares the rule set. A name the rule-set table already holds is a
// success with no outputs, so every layer may ensure the sets it uses; the
// name of a function or sort stays the engine's Shadowing error.
RunResult ensure_ruleset(sarvik::EGraph& egraph, std::string_view ruleset);

// (rewrite lhs rhs :when (conditions) :ruleset R), never subsuming the
// matched left side.
RunResult add_rewrite(sarvik::EGraph& egraph, std::string_view ruleset, std::vector<sarvik::Fact> conditions,
                      sarvik::Expr lhs, sarvik::Expr rhs);
// The same rewrite in both directions.
RunResult add_birewrite(sarvik::EGraph& egraph, std::string_view ruleset, std::vector<sarvik::Fact> conditions,
                        sarvik::Expr lhs, sarvik::Expr rhs);
// (rule (facts) (actions) :ruleset R :name "name").
RunResult add_named_rule(sarvik::EGraph& egraph, std::string_view name, std::string_view ruleset,
                         std::vector<sarvik::Fact> facts, std::vector<sarvik::Action> actions);
// One action command per action, run in order as one program: the first
// failure ends it with the effects of the actions before it kept.
RunResult run_commands(sarvik::EGraph& egraph, std::vector<sarvik::Action> actions);
// The actions as one program: the new rule set `ruleset` holding one rule
// of no query and all the actions, named as the set, and one run of it.
// The engine compiles, runs and rebuilds once for all of them, where
// run_commands pays all three per action, so a batch of many facts costs
// what its actions hold; lets bind variables for the actions after them.
// A taken name is the engine's Shadowing error. The set stays declared
// with its rule: no schedule may run it again.
RunResult run_action_program(sarvik::EGraph& egraph, const std::string& ruleset,
                             std::vector<sarvik::Action> actions);
// run_action_program with the same ids, rows and errors, but ground
// actions (EGraph::enter_ground_actions) go straight into the tables
// instead of through the rule's front end; the set is declared first, and
// holds a rule of no actions after. Actions of any other form take the
// rule. The outputs are those of the declarations alone.
RunResult run_ground_action_program(sarvik::EGraph& egraph, const std::string& ruleset,
                                    std::vector<sarvik::Action> actions);
// The same for facts written as steps: the set declared, the steps
// entered, the rule of no actions. None, with nothing changed, when the
// steps did not resolve or the instance takes no ground road (its proof
// or term encoding); the caller then writes the facts as actions.
sarvik::EngineResult<std::optional<std::vector<sarvik::CommandOutput>>> run_ground_facts_program(
    sarvik::EGraph& egraph, const std::string& ruleset, sarvik::GroundFacts facts);

}  // namespace corvane::sarvik_conversion
