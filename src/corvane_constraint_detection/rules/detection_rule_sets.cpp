// The detection rule sets loaded beside the run's own.
#include "corvane_constraint_detection/rules/detection_rule_sets.h"

#include "sarvik/driver/prelude.h"

namespace corvane::detection {

sarvik_conversion::DeclareResult declare_constant_folding_rules(sarvik::EGraph& egraph) {
  return sarvik_conversion::declared(sarvik::prelude::add_ruleset(egraph, "CONSTANT_FOLDING"));
}

sarvik_conversion::DeclareResult declare_basic_algebraic_rules(sarvik::EGraph& egraph) {
  return sarvik_conversion::declared(sarvik::prelude::add_ruleset(egraph, "BASIC_ALGEBRAIC_RULES"));
}

}  // namespace corvane::detection
