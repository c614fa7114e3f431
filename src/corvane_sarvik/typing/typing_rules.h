// The typing layer of the engine programs that reason about expressions
// (constraint detection, set optimisation, LaTeX membership
// simplification): the function `type_of` (Expr -> Type, a later value
// replaces the stored one), the function `element_of` (Type -> Type, the
// element type of a type that can be iterated as a set) and the relations
// `is_natural`, `is_static_scalar` and `is_scalar` over Type, with the rule
// set "typing_rules" that derives the relations and element types from the
// shape of type terms. No rule derives `type_of`: the types of expressions
// come from the model's own inference, entered as facts by whoever
// converts the expressions. The relations and `element_of` are keyed by
// type classes; other rule sets reach them through `type_of`, as in
// (is_scalar (type_of e)).
//
// Both builders issue their commands one at a time and stop at the first
// refusal, which comes back as SarvikError with the engine's message; what
// was declared before it stays in the e-graph. They run nothing.
#pragma once

#include <string_view>

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"

namespace corvane::sarvik_typing {

inline constexpr std::string_view kTypingRules = "typing_rules";
inline constexpr std::string_view kApproxTypingRules = "approx_typing_rules";

// The two functions, the three relations, the rule set (an existing rule
// set of that name is accepted) and its nine rules, on either universe.
// Without a universe the first command fails, the sort "Expr" being
// unknown; a second call fails at "type_of" and declares nothing more.
[[nodiscard]] sarvik_conversion::DeclareResult declare_typing_rules(sarvik::EGraph& egraph);

// The rule set "approx_typing_rules" (a second declaration is an error)
// with its rule typing every call of the length-at primitive as a static
// natural, whatever type was recorded for it. The rule sets `type_of`, so
// the typing rules must be declared first; otherwise the rule is refused
// and the rule set stays declared. For the LaTeX renderer's approximate
// mode, which adds its own rules to the set afterwards.
[[nodiscard]] sarvik_conversion::DeclareResult declare_approx_typing_rules(sarvik::EGraph& egraph);

}  // namespace corvane::sarvik_typing
