// Membership simplification on the engine: a LaTeX-universe expression is
// put into an e-graph with the typing rules and one rule that unites every
// membership whose set has a natural-number type with its natural form;
// the natural form costs 0 against 10, so the cheapest term writes those
// memberships as index ranges. Only the kinds of memberships ever change:
// the result is the input with the extracted kinds carried onto it, so
// literals the engine holds as one value (-0.0 and 0.0, every NaN) come
// back as they went in.
//
// The approximate flag adds the rule set "approx_typing_rules": an element
// bound by a natural membership is a static natural, an element of a set
// has the set's element type, so a membership nested under another one is
// recognised without facts.
//
// Only the outermost binders (folds and set comprehensions) go into the
// engine: no rule reads anything above them. Every call answers as a fresh
// instance would. Two shortcuts keep that
// cheap: an expression without a general membership comes back unchanged
// (the rules could change nothing), and a declared instance is kept and
// restored with push/pop instead of being declared anew. Of the type facts
// only those about the sets of the expression's memberships go in: no rule
// reads `type_of` of anything else, and a long sum records one per prefix.
#pragma once

#include <vector>

#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/declare_types.h"
#include "corvane_sarvik/kept_egraphs.h"
#include "corvane_sarvik/term/term.h"
#include "sarvik/driver/egraph.h"

namespace corvane::latex_engine {

using LaTeXExpr = sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>;
using LaTeXComprehension = sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>;
using LaTeXFacts = sarvik_ast::TypeFacts<sarvik_ast::LaTeXUniverse>;

inline constexpr const char* kMembershipRules = "membership_rules";

// Declares the rule set "membership_rules" (a second declaration is the
// engine's error) and its one rule.
[[nodiscard]] sarvik_conversion::DeclareResult declare_membership_rules(sarvik::EGraph& egraph);
// The two membership rules of "approx_typing_rules", which must exist.
[[nodiscard]] sarvik_conversion::DeclareResult declare_approx_membership_typing_rules(sarvik::EGraph& egraph);
// The LaTeX universe, the typing rules, the membership rules and, when
// approximate, the approximate typing rules with their membership rules;
// the first failure ends it.
[[nodiscard]] sarvik_conversion::DeclareResult declare_membership_program(bool approximate, sarvik::EGraph& egraph);

// A fresh instance with the exact program declared. A failed declaration
// is an InternalError: it cannot happen on a fresh instance.
sarvik::EGraph prepare_membership_egraph();
// The program of either flag, for kept instances.
const sarvik_conversion::KeptProgram& kept_membership_program(bool approximate);

// The simplified expression, with `facts` (may be empty) entered after the
// expression. An engine refusal is SarvikError with the engine's message,
// a term that does not decode the decoder's error; input nested past the
// largest worker stack is SarvikError with the internal error's text.
sarvik_conversion::ConversionResult<LaTeXExpr> optimize_membership(bool approximate, const LaTeXExpr& e,
                                                                   LaTeXFacts facts = {});

// Adds the comprehension to the prepared instance, runs the schedule and
// reads back the cheapest equal comprehension; the instance keeps what the
// run added. Engine failures are SarvikError with the engine's message.
sarvik_conversion::ConversionResult<LaTeXComprehension> simplify_comprehension_with_schedule(
    sarvik::EGraph& egraph, sarvik::Schedule schedule, const LaTeXComprehension& comprehension);

}  // namespace corvane::latex_engine
