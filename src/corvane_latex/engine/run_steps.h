// The steps of one membership or comprehension run on an instance, apart,
// so that several inputs can share one instance and one schedule run: each
// input's roots go in, then its facts, the schedule runs once, and each
// input is read back from its own roots.
#pragma once

#include <vector>

#include "corvane_latex/engine/membership_engine.h"
#include "corvane_latex/engine/set_kinds.h"

namespace corvane::latex_engine {

// The facts about the sets of the scanned memberships, in record order: no
// rule reads `type_of` of anything else.
std::vector<sarvik::Action> membership_fact_actions(const MembershipSets& sets, LaTeXFacts facts);

// The expression's binders, added; their encodings are the roots to read.
sarvik_conversion::ConversionResult<std::vector<sarvik::Expr>> add_binders(sarvik::EGraph& egraph,
                                                                            const MembershipSets& sets);
// The expression with the kinds of the cheapest terms of its roots.
sarvik_conversion::ConversionResult<LaTeXExpr> read_binders(sarvik::EGraph& egraph, const LaTeXExpr& e,
                                                            const MembershipSets& sets,
                                                            const std::vector<sarvik::Expr>& roots);

// The comprehension's root, added.
sarvik_conversion::ConversionResult<sarvik::Expr> add_comprehension(sarvik::EGraph& egraph,
                                                                     const LaTeXComprehension& comprehension);
// The comprehension with the kinds of its root's cheapest term (the term as
// extracted when it differs in more than kinds).
sarvik_conversion::ConversionResult<LaTeXComprehension> read_comprehension(sarvik::EGraph& egraph,
                                                                           const LaTeXComprehension& comprehension,
                                                                           const sarvik::Expr& root);

// One run of the schedule.
sarvik_conversion::ConversionResult<corvane::Unit> run_schedule_once(sarvik::EGraph& egraph, sarvik::Schedule schedule);

}  // namespace corvane::latex_engine
