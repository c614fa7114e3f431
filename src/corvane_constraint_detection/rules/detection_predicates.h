// The detection predicates: the rules of DETECTION_PREDICATES that tell the
// hint rules which expressions add up decision variables (`sum_of_vars`, a
// `Variables` term), which such sets hold binaries only (`all_binary_vars`),
// which types are collections of what (`set_like_of`), and that every
// constraint's comparison holds (`have`). No rule takes a coefficient, a
// subtraction or a constant apart: such a sum gets `sum_of_vars` only when
// the algebra puts it into one e-class with a plain sum. A union keeps its
// operands' order, so x + y and y + x give two different terms.
// `declare_detection_predicates` itself is declared with the other rule
// sets of the run (detection_rule_sets.h).
#pragma once

#include "sarvik/sarvik-ast/expr.h"

namespace corvane::detection {

// (ScalarTy ?kind (Dynamic)): a decision variable's type, of any kind.
sarvik::Expr dynamic_scalar_type_pattern();

}  // namespace corvane::detection
