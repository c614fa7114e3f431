// The laws of the binary maximum and minimum, added to
// BASIC_ALGEBRAIC_RULES, which must already be declared: commutativity,
// associativity, idempotence, each distributing over the other,
// absorption, and the infinite bounds. The rules only equate forms; none
// folds a literal (constant folding does that).
#pragma once

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"

namespace corvane::detection {

inline constexpr const char* kBasicAlgebraicRules = "BASIC_ALGEBRAIC_RULES";

// Stops at the first refused command, keeping the rules added before it;
// without the rule set, that is the first one.
[[nodiscard]] sarvik_conversion::DeclareResult declare_min_max_rules(sarvik::EGraph& egraph);

}  // namespace corvane::detection
