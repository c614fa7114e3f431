// The membership simplification of one expression.
#include <utility>
#include <vector>

#include "corvane_latex/engine/membership_engine.h"
#include "corvane_latex/engine/run_steps.h"
#include "corvane_latex/engine/set_kinds.h"
#include "corvane_sarvik/ast/node_depth.h"
#include "corvane_sarvik/node_decoding.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/node_nesting.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/schedule_spec.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"

namespace corvane::latex_engine {

using sarvik_conversion::ConversionResult;
using sarvik_conversion::SarvikConversionError;
using sarvik_conversion::engine_result;

std::vector<sarvik::Action> membership_fact_actions(const MembershipSets& sets, LaTeXFacts facts) {
  std::vector<sarvik::Action> actions;
  for (const auto& entry : facts) {
    if (sets.holds(entry.expr)) actions.push_back(sarvik_typing::type_of_action(entry));
  }
  return actions;
}

// The binders go in, not the whole expression: nothing above them is
// read by any rule, and the engine's front end takes time for every node
// it is handed (a long sum around one fold would cost it dearly).
ConversionResult<std::vector<sarvik::Expr>> add_binders(sarvik::EGraph& egraph, const MembershipSets& sets) {
  std::vector<sarvik::Expr> roots;
  roots.reserve(sets.binders().size());
  for (const LaTeXExpr& binder : sets.binders()) {
    roots.push_back(sarvik_conversion::to_expr(binder));
    CORVANE_TRY(engine_result(egraph.eval_expr(roots.back())));
  }
  return roots;
}

ConversionResult<LaTeXExpr> read_binders(sarvik::EGraph& egraph, const LaTeXExpr& e, const MembershipSets& sets,
                                         const std::vector<sarvik::Expr>& roots) {
  ExtractedBinders extracted;
  for (std::size_t k = 0; k < roots.size(); ++k) {
    // Each root again: the run may have merged its class.
    auto [sort, value] = CORVANE_TRY(engine_result(egraph.eval_expr(roots[k])));
    sarvik::CheapestTerm best = CORVANE_TRY(engine_result(egraph.extract_cheapest_term(sort, value)));
    extracted.emplace(&sets.binders()[k].node(),
                      CORVANE_TRY(sarvik_conversion::cvexpr_from_term<sarvik_ast::LaTeXUniverse>(best.termdag,
                                                                                                 best.term)));
  }
  return carry_set_kinds(e, extracted);
}

namespace optimize_membership_detail {

ConversionResult<LaTeXExpr> run(sarvik::EGraph& egraph, bool approximate, const LaTeXExpr& e,
                                const MembershipSets& sets, LaTeXFacts facts) {
  const std::vector<sarvik::Expr> roots = CORVANE_TRY(add_binders(egraph, sets));
  CORVANE_TRY(engine_result(sarvik_conversion::run_commands(egraph, membership_fact_actions(sets, facts))));
  CORVANE_TRY(run_schedule_once(egraph, sarvik_conversion::membership_schedule(approximate)));
  return read_binders(egraph, e, sets, roots);
}

}  // namespace optimize_membership_detail

sarvik_conversion::ConversionResult<LaTeXExpr> optimize_membership(bool approximate, const LaTeXExpr& e,
                                                                   LaTeXFacts facts) {
  using namespace optimize_membership_detail;
  const MembershipSets sets(e);
  // Only the membership rules unite anything, and only memberships whose
  // set can get a type: with none there is nothing a run could change.
  if (!sets.could_change(approximate, facts)) return e;
  sarvik_conversion::KeptEGraph lease = sarvik_conversion::lease_kept_egraph(kept_membership_program(approximate));
  try {
    return run_with_deep_stack([&] { return sarvik_ast::node_depth(e); },
                               sarvik_conversion::kNodeCodecStackBytesPerLevel,
                               [&] { return run(lease.egraph(), approximate, e, sets, facts); });
  } catch (const corvane::InternalError& error) {
    // The codecs' depth limit: input nested past the largest worker
    // stack. The caller renders what it has.
    lease.spoil();
    return corvane::err(SarvikConversionError::sarvik_error(error.what()));
  }
}

}  // namespace corvane::latex_engine
