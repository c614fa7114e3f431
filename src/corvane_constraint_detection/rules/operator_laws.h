// The laws that several operators of the algebraic rule sets share, each
// written once for any operator that obeys it.
#pragma once

#include "corvane_constraint_detection/rules/algebra_terms.h"
#include "corvane_constraint_detection/rules/rule_commands.h"
#include "corvane_sarvik/declare_types.h"

namespace corvane::detection {

// a op b => b op a, then (a op b) op c <=> a op (b op c), both carrying
// the span of the builder that states them for `op`. Stops at the first
// refused command, keeping the one added before it.
[[nodiscard]] sarvik_conversion::DeclareResult commutative_associative(RuleSetWriter& rules,
                                                                       algebra_terms::MathBinOp op,
                                                                       RuleWhere where = RuleWhere::current());

// The unit `unit` of `op` on either side: a op unit => a, unit op a => a,
// and a => a op unit for a scalar-typed a, so that a sum or product gains
// the form with the unit beside any typed term.
[[nodiscard]] sarvik_conversion::DeclareResult unit_laws(RuleSetWriter& rules, algebra_terms::MathBinOp op,
                                                         double unit, RuleWhere where = RuleWhere::current());

}  // namespace corvane::detection
