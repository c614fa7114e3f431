// The SOS1 rules of DETECTION_PREDICATES, in two forms. Binary: a sum of
// binaries at most 1, `(Sos1 sources (ConstrsEmpty) bs)`. Big-M: variables
// c_k with 0 <= c_k <= M known and a big-M constraint c_k <= M * x_k on
// each binary x_k of a binary hint give `(Sos1 sources insts cs)`. The
// big-M form is built bottom-up in `partial_sos1_candidate` along the shape
// of the binary sum's `Variables` term, so a whole sum has a candidate only
// when every binary in it has its own partner; a collection sum (VarsSet)
// never has one. The rule set and the tables must be declared already
// (the run's tables, the predicates and the SOS1 kind's function).
#pragma once

#include "corvane_constraint_detection/rules/detection_rule_commands.h"
#include "sarvik/driver/egraph.h"

namespace corvane::detection {

// The seven rules in order; the first refusal ends the list, the rules
// before it kept.
[[nodiscard]] DetectionStep declare_sos1_rules(sarvik::EGraph& egraph);

}  // namespace corvane::detection
