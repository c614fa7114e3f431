// The rule sets the detection run loads beside its own: constant folding,
// the basic algebraic rules, the detection predicates and the rules of
// each hint kind. The run calls them in a fixed order (see the driver);
// each stops at its first refused command. Constant folding and the
// algebraic rules declare their own rule sets with a plain declaration, so
// each may run once per engine instance; the detection predicates and the
// rules of each kind accept rule sets that exist.
#pragma once

#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_sarvik/declare_types.h"
#include "corvane_zelqa_compiler/errors/compiler_frame.h"
#include "sarvik/driver/egraph.h"
#include "support/result.h"

namespace corvane::detection {

// CONSTANT_FOLDING, which must not exist yet.
[[nodiscard]] sarvik_conversion::DeclareResult declare_constant_folding_rules(sarvik::EGraph& egraph);
// BASIC_ALGEBRAIC_RULES, which must not exist yet.
[[nodiscard]] sarvik_conversion::DeclareResult declare_basic_algebraic_rules(sarvik::EGraph& egraph);
// The rules of DETECTION_PREDICATES that derive sum_of_vars,
// all_binary_vars and set_like_of.
[[nodiscard]] Result<Unit, ConstraintDetectionFailure> declare_detection_predicates(sarvik::EGraph& egraph);
// The functions and the rules one hint kind needs.
[[nodiscard]] Result<Unit, ConstraintDetectionFailure> declare_hint_functions(compiler::ConstraintHintName kind,
                                                                              sarvik::EGraph& egraph);
[[nodiscard]] Result<Unit, ConstraintDetectionFailure> declare_hint_rules(compiler::ConstraintHintName kind,
                                                                          sarvik::EGraph& egraph);

}  // namespace corvane::detection
