// How the hint rule builders hand their commands to the engine: one command
// at a time, its span at the builder's line in this library, and the
// engine's refusal as the run's failure (SarvikError with the engine's
// message, no frames), so that the builder stops at its first refused
// command with the commands before it kept.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_sarvik/rule_operations.h"
#include "sarvik/driver/egraph.h"
#include "support/result.h"

namespace corvane::detection {

using DetectionStep = Result<Unit, ConstraintDetectionFailure>;

// The rule set of the detection predicates and of every kind's rules.
inline constexpr const char* kDetectionPredicates = "DETECTION_PREDICATES";

// A named rule: its query facts and its actions, in order.
struct DetectionRule {
  std::string name;
  std::vector<sarvik::Fact> facts;
  std::vector<sarvik::Action> actions;
};

// The outcome of one command batch, outputs dropped.
DetectionStep detection_step(const sarvik_conversion::RunResult& result);
// The rule set, an existing one of that name accepted.
DetectionStep ensure_detection_ruleset(sarvik::EGraph& egraph, std::string_view ruleset);
// The rules in order into the rule set; the first refusal ends the list.
DetectionStep add_detection_rules(sarvik::EGraph& egraph, std::string_view ruleset, std::vector<DetectionRule> rules,
                                  std::source_location where = std::source_location::current());
// (rewrite lhs rhs :ruleset R): no conditions, never subsuming.
DetectionStep add_detection_rewrite(sarvik::EGraph& egraph, std::string_view ruleset, sarvik::Expr lhs,
                                    sarvik::Expr rhs, std::source_location where = std::source_location::current());
// A declaring command run on its own.
DetectionStep run_detection_command(sarvik::EGraph& egraph, sarvik::Command command);

}  // namespace corvane::detection
