// The rule sets of set optimisation. The rules only add facts, merge
// classes, set costs and subsume nodes: a condition is removed by making
// the list holding it equal to the list without it, and the extraction
// then picks the shorter, cheaper list.
//   - "propagation" (10 rules): every condition of an asserted list is
//     asserted; memberships become `belong_to` facts (also of the set made
//     from the set term, and component by component for tuples),
//     predicates `have` facts (conjunctions split), tuple assignments are
//     split, equal tuples and equal variables are merged component by
//     component, and the conditions of every fold are asserted.
//     Constraint detection declares this set alone.
//   - "comprehension" (2): the focused comprehension concludes its term
//     and asserts its conditions; every variable costs its suffix, so the
//     smallest suffix among equal variables is extracted.
//   - "equate-vars" (1): an asserted assignment between two variables
//     merges them.
//   - "remove-identical" (1): an assignment of an expression to itself is
//     dropped from every condition list.
//   - "inline-trailing-assignments" (1): the last condition of an asserted
//     list that assigns the focused term's variable is folded into the
//     term.
// Each builder declares its rule set (a second declaration is an error,
// so each runs once per e-graph) and adds its rules in a fixed order,
// stopping at the first refusal; what it declared before stays. The rules
// are the same in both universes. A rule naming something not declared
// yet is refused: the universe comes first, the condition relations before
// "propagation", and `focus` and `concludes` before "comprehension" and
// "inline-trailing-assignments".
#pragma once

#include <string_view>

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"

namespace corvane::sarvik_sets {

inline constexpr std::string_view kPropagation = "propagation";
inline constexpr std::string_view kComprehension = "comprehension";
inline constexpr std::string_view kEquateVars = "equate-vars";
inline constexpr std::string_view kRemoveIdentical = "remove-identical";
inline constexpr std::string_view kInlineTrailingAssignments = "inline-trailing-assignments";

// "propagation"; a refusal is SarvikError with the engine's message.
[[nodiscard]] sarvik_conversion::DeclareResult declare_set_optimization_rules(sarvik::EGraph& egraph);
// The other four return the engine's refusal unchanged.
[[nodiscard]] sarvik::EngineResult<corvane::Unit> declare_comprehension_rules(sarvik::EGraph& egraph);
[[nodiscard]] sarvik::EngineResult<corvane::Unit> declare_equate_vars_rules(sarvik::EGraph& egraph);
[[nodiscard]] sarvik::EngineResult<corvane::Unit> declare_remove_identical_rules(sarvik::EGraph& egraph);
[[nodiscard]] sarvik::EngineResult<corvane::Unit> declare_inline_trailing_assignments_rules(sarvik::EGraph& egraph);

// What a set-optimisation run declares on top of its universe and the
// typing layer, in the run's order: the relations `focus` (Comprehension)
// and `concludes` (Expr), the condition relations, and the five rule
// sets. Every refusal is SarvikError with the engine's message.
[[nodiscard]] sarvik_conversion::DeclareResult declare_set_optimization_program(sarvik::EGraph& egraph);

}  // namespace corvane::sarvik_sets
