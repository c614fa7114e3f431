// The two universes: everything constraint detection and set optimisation
// (the analysis universe) or LaTeX membership simplification (the LaTeX
// universe) need in a fresh engine instance before adding their own rules:
// the sorts, the constructors of every e-graph-side type, the list
// encodings, the cost tables, and the universe relations with the rule set
// "universe_rules". Each runs a fixed list of steps on the calling thread
// and stops at the first failure, undoing nothing; a caller drops an
// instance whose declaration failed.
#pragma once

#include <cstdint>

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"

namespace corvane::sarvik_conversion {

enum class UniverseKind : std::uint8_t { Analysis, Latex };

// 61 steps: 34 sorts, 147 constructors (only "Let" costed, 100), 23 cost
// tables, "universe_Condition", "universe_Expr" and 22 universe rules.
DeclareResult declare_analysis_universe(sarvik::EGraph& egraph);
// 51 steps: 29 sorts, 138 constructors ("Let" 100, "SGeneral" 10,
// "SNatural" 0), 23 cost tables, the same relations and rules.
DeclareResult declare_latex_universe(sarvik::EGraph& egraph);

// The relations "assertMany" (Conditions), "assert" (Condition), "have"
// (Expr) and "belong_to" (Expr Expr), in this order; on top of either
// universe.
DeclareResult declare_condition_functions(sarvik::EGraph& egraph);

// "cost_table_"+C (C's inputs) -> i64 for the 19 expression constructors,
// in constructor order. The analysis universe's Subscript ends in "NoExt"
// and Ext takes "VarCantHappen"; the LaTeX universe's take
// "SubscriptStyles" and "String".
DeclareResult declare_expr_cost_tables(sarvik::EGraph& egraph, UniverseKind universe);

}  // namespace corvane::sarvik_conversion
