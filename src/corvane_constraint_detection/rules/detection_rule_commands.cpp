// The hint rule builders' commands.
#include "corvane_constraint_detection/rules/detection_rule_commands.h"

#include <utility>

#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::detection {

namespace {

// The engine error is wrapped step by step: first as a conversion error, then as the sarvik case
// of the detection error, then as the failure that err returns.
DetectionStep engine_refusal(const sarvik::Error& error) {
  return err(detection_failure(
      ConstraintDetectionError::sarvik(sarvik_conversion::SarvikConversionError::from_engine_error(error))));
}

// A batch of one, so a refusal can only belong to this command.
DetectionStep run_one(sarvik::EGraph& egraph, sarvik::Command command) {
  std::vector<sarvik::Command> program;
  program.push_back(std::move(command));
  return detection_step(egraph.run_program(std::move(program)));
}

}  // namespace

DetectionStep detection_step(const sarvik_conversion::RunResult& result) {
  if (result.ok()) return Unit{};
  return engine_refusal(result.error());
}

// The result goes through detection_step like any other batch, so a failure here reaches the
// builder in the same form as a refused rule.
DetectionStep ensure_detection_ruleset(sarvik::EGraph& egraph, std::string_view ruleset) {
  return detection_step(sarvik_conversion::ensure_ruleset(egraph, ruleset));
}

DetectionStep add_detection_rules(sarvik::EGraph& egraph, std::string_view ruleset, std::vector<DetectionRule> rules,
                                  std::source_location where) {
  for (DetectionRule& rule : rules) {
    // The name, facts and actions are moved out, so the list is spent afterwards. All its rules
    // carry the one span `where`, which is the caller's line unless another is passed; the rule's
    // name tells them apart.
    CORVANE_TRY(run_one(egraph, sarvik_typing::named_rule(std::move(rule.name), std::string(ruleset),
                                                          std::move(rule.facts), std::move(rule.actions), where)));
  }
  return Unit{};
}

DetectionStep add_detection_rewrite(sarvik::EGraph& egraph, std::string_view ruleset, sarvik::Expr lhs,
                                    sarvik::Expr rhs, std::source_location where) {
  // The empty braces are the condition list, so a match of lhs alone is enough to fire.
  sarvik::Rewrite rewrite{sarvik::Span::code(where), std::move(lhs), std::move(rhs), {}};
  return run_one(egraph, sarvik::Command::Rewrite{std::string(ruleset), std::move(rewrite), false});
}

DetectionStep run_detection_command(sarvik::EGraph& egraph, sarvik::Command command) {
  return run_one(egraph, std::move(command));
}

}  // namespace corvane::detection
