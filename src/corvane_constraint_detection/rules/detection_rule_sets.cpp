// The detection rule sets loaded beside the run's own.
#include "corvane_constraint_detection/rules/detection_rule_sets.h"

#include "sarvik/driver/prelude.h"

namespace corvane::detection {

Result<Unit, ConstraintDetectionFailure> declare_detection_predicates(sarvik::EGraph&) { return Unit{}; }

Result<Unit, ConstraintDetectionFailure> declare_hint_functions(compiler::ConstraintHintName, sarvik::EGraph&) {
  return Unit{};
}

Result<Unit, ConstraintDetectionFailure> declare_hint_rules(compiler::ConstraintHintName, sarvik::EGraph&) {
  return Unit{};
}

}  // namespace corvane::detection
