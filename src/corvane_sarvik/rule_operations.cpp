// The rule-set and command operations, as command values run through the
// engine's command loop.
#include "corvane_sarvik/rule_operations.h"

#include <string>
#include <utility>

namespace corvane::sarvik_conversion {

using sarvik::Command;
using sarvik::Span;

namespace {

// Wraps the command in a program of one, so single commands take the same run_program path, and
// return the same result type, as the longer programs below.
RunResult run_one(sarvik::EGraph& egraph, Command command) {
  std::vector<Command> program;
  program.push_back(std::move(command));
  return egraph.run_program(std::move(program));
}

// The parameters come in the order the callers hold them, conditions first, while the Rewrite
// value stores them last.
sarvik::Rewrite rewrite_of(std::vector<sarvik::Fact> conditions, sarvik::Expr lhs, sarvik::Expr rhs, Span span) {
  return sarvik::Rewrite{std::move(span), std::move(lhs), std::move(rhs), std::move(conditions)};
}

}  // namespace

RunResult ensure_ruleset(sarvik::EGraph& egraph, std::string_view ruleset) {
  // The name is copied into the command rather than moved, because the checks after a failure
  // still compare against it.
  const std::string name(ruleset);
  RunResult result = run_one(egraph, Command::AddRuleset{Span::code(), name});
  if (result.ok()) return result;
  // Only the rule set's own earlier declaration is the success; the same
  // name held by a function or a sort is a real conflict.
  const auto* shadowing = result.error().get_if<sarvik::Error::Shadowing>();
  // All three tests are needed: the error is a Shadowing, it is about this name, and the name is
  // in the rule-set table. Ensuring "r" twice passes them and gives empty outputs; if "r" is a
  // function, the table lacks it and the engine's error is returned.
  if (shadowing != nullptr && shadowing->name == name && egraph.rulesets().contains(name)) {
    return std::vector<sarvik::CommandOutput>{};
  }
  return result;
}

RunResult add_rewrite(sarvik::EGraph& egraph, std::string_view ruleset, std::vector<sarvik::Fact> conditions,
                      sarvik::Expr lhs, sarvik::Expr rhs) {
  // The closing false is the subsume flag: the matched left side stays available to other rules.
  return run_one(egraph, Command::Rewrite{std::string(ruleset),
                                          rewrite_of(std::move(conditions), std::move(lhs), std::move(rhs),
                                                     Span::code()),
                                          false});
}

RunResult add_birewrite(sarvik::EGraph& egraph, std::string_view ruleset, std::vector<sarvik::Fact> conditions,
                        sarvik::Expr lhs, sarvik::Expr rhs) {
  return run_one(egraph, Command::BiRewrite{std::string(ruleset), rewrite_of(std::move(conditions), std::move(lhs),
                                                                             std::move(rhs), Span::code())});
}

RunResult add_named_rule(sarvik::EGraph& egraph, std::string_view name, std::string_view ruleset,
                         std::vector<sarvik::Fact> facts, std::vector<sarvik::Action> actions) {
  // Rule takes the actions before the facts, the reverse of this function's parameters. Name and
  // rule set are both strings, so swapping them would still compile.
  return run_one(egraph, Command::Rule{sarvik::Rule{Span::code(), std::move(actions), std::move(facts),
                                                    std::string(name), std::string(ruleset)}});
}

RunResult run_commands(sarvik::EGraph& egraph, std::vector<sarvik::Action> actions) {
  std::vector<Command> program;
  program.reserve(actions.size());
  // Each action is moved out of the vector, which this function owns by value. An empty vector
  // gives an empty program.
  for (sarvik::Action& action : actions) program.push_back(Command::Action{std::move(action)});
  return egraph.run_program(std::move(program));
}

RunResult run_action_program(sarvik::EGraph& egraph, const std::string& ruleset,
                             std::vector<sarvik::Action> actions) {
  std::vector<Command> program;
  program.push_back(Command::AddRuleset{Span::code(), ruleset});
  // The order of the three commands matters: the set must exist before a rule can join it, and the
  // rule before the schedule runs it. The set's name serves as the rule's name too.
  program.push_back(Command::Rule{sarvik::Rule{Span::code(), std::move(actions), {}, ruleset, ruleset}});
  program.push_back(Command::RunSchedule{
      sarvik::Schedule::run(Span::code(), sarvik::RunConfig{ruleset, std::nullopt})});
  return egraph.run_program(std::move(program));
}

RunResult run_ground_action_program(sarvik::EGraph& egraph, const std::string& ruleset,
                                    std::vector<sarvik::Action> actions) {
  // Declared in a program of its own, so a taken name returns here before any action has touched
  // the tables.
  std::vector<sarvik::CommandOutput> outputs = CORVANE_TRY(run_one(egraph, Command::AddRuleset{Span::code(), ruleset}));
  const bool entered = CORVANE_TRY(egraph.enter_ground_actions(actions));
  std::vector<Command> program;
  // The actions are already in the tables, so the rule declared below must carry none of them.
  // When they were not entered, the vector is still intact and the rule runs them instead.
  if (entered) actions.clear();
  program.push_back(Command::Rule{sarvik::Rule{Span::code(), std::move(actions), {}, ruleset, ruleset}});
  // The rule keeps the rule ids of the rules declared after as they were;
  // one of no actions has nothing to run.
  if (!entered) {
    program.push_back(Command::RunSchedule{
        sarvik::Schedule::run(Span::code(), sarvik::RunConfig{ruleset, std::nullopt})});
  }
  std::vector<sarvik::CommandOutput> ran = CORVANE_TRY(egraph.run_program(std::move(program)));
  // Appended after the outputs of the declaration, so the result keeps the order in which the
  // commands ran.
  for (sarvik::CommandOutput& output : ran) outputs.push_back(std::move(output));
  return outputs;
}

sarvik::EngineResult<std::optional<std::vector<sarvik::CommandOutput>>> run_ground_facts_program(
    sarvik::EGraph& egraph, const std::string& ruleset, sarvik::GroundFacts facts) {
  // Tested before any command runs, so none means the e-graph is unchanged and the set's name is
  // still free. The caller can then pass the same name to run_action_program without meeting a
  // Shadowing error.
  if (!facts.ok() || !egraph.takes_ground_facts()) return std::optional<std::vector<sarvik::CommandOutput>>();
  std::vector<sarvik::CommandOutput> outputs = CORVANE_TRY(run_one(egraph, Command::AddRuleset{Span::code(), ruleset}));
  const bool entered = CORVANE_TRY(egraph.enter_ground_facts(facts));
  // The set is declared by now, so a refusal can no longer be reported as none: a retry under the
  // same name would find it taken.
  if (!entered) return corvane::err(sarvik::Error(sarvik::Error::BackendError{"ground facts refused"}));
  std::vector<Command> program;
  program.push_back(Command::Rule{sarvik::Rule{Span::code(), {}, {}, ruleset, ruleset}});
  std::vector<sarvik::CommandOutput> ran = CORVANE_TRY(egraph.run_program(std::move(program)));
  for (sarvik::CommandOutput& output : ran) outputs.push_back(std::move(output));
  return std::optional(std::move(outputs));
}

}  // namespace corvane::sarvik_conversion
