// The shape of the rules that find a hint in one comparison: a constraint's
// comparison c of a sum of binaries with the float literal 1 on the right,
// `(= sources (constraint_sources c))` `(= c (Bin lhs (op) (Scalar 1.0)))`
// `(= bs (sum_of_vars lhs))` `(all_binary_vars bs)`, recorded as
// `(hint_detected H)`. Equality gives the one-hot hint, at-most the binary
// SOS1 hint. Other forms of the comparison (1 == x + y, x + y + 1 == 2)
// reach it only through the algebraic rules.
#pragma once

#include <functional>
#include <string>

#include "corvane_constraint_detection/rules/detection_rule_commands.h"
#include "corvane_sarvik/ast/ops.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::detection {

// The rule named `name` whose hint is `hint` of the variables `sources` and
// `bs`.
DetectionRule sum_hint_rule(std::string name, sarvik_ast::MathBinOp comparison,
                            const std::function<sarvik::Expr(sarvik::Expr sources, sarvik::Expr bs)>& hint);

}  // namespace corvane::detection
