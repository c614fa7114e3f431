// The LaTeX simplifier and its installation.
#include "corvane_latex/engine/latex_engine_simplifier.h"

#include <utility>
#include <vector>

#include "corvane_latex/engine/display_batch.h"
#include "corvane_latex/engine/shared_run.h"
#include "corvane_sarvik/ast/node_depth.h"
#include "corvane_sarvik/node_nesting.h"
#include "support/deep_stack.h"
#include "corvane_latex/engine/membership_engine.h"
#include "corvane_latex/engine/run_steps.h"
#include "corvane_latex/engine/set_kinds.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/schedule_spec.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "support/internal_error.h"

namespace corvane::latex_engine {

using B = sarvik_ast::LaTeXUniverse;

namespace latex_engine_simplifier_detail {

namespace ex = sarvik_ast::expr;

// Wraps the comprehension as an expression, the form that the questions, the set collection and
// the carrying of kinds share.
sarvik_ast::CVExpr<B> as_expr(const sarvik_ast::Comprehension<B>& c) {
  return sarvik_ast::CVExpr<B>::make(ex::SetComprehension<B>{c.term, c.conditions});
}

// The inverse of as_expr; the expression must be a set comprehension.
sarvik_ast::Comprehension<B> as_comprehension(const sarvik_ast::CVExpr<B>& e) {
  const auto& c = *e.get_if<ex::SetComprehension<B>>();
  return sarvik_ast::Comprehension<B>{c.term, c.conditions};
}

// Through the display's batch: a known answer, a deferred question's
// decline, or the answer of a run of its own, kept. Null without a batch.
std::optional<DisplayAnswer> asked(QuestionKind kind, bool approximate, const sarvik_ast::CVExpr<B>& input,
                                   const MembershipSets& sets, sarvik_ast::TypeFacts<B> facts) {
  DisplayBatch* batch = DisplayBatch::current();
  if (batch == nullptr) return std::nullopt;
  DisplayQuestion q = make_question(kind, approximate, input, sets, facts);
  if (const DisplayAnswer* known = batch->find(q)) return *known;
  if (batch->defers(q)) {
    batch->defer(std::move(q));
    // This is a present but empty answer, a decline. It differs from the null above, which sends
    // the caller on to a run of its own without a batch.
    return DisplayAnswer{};
  }
  DisplayAnswer answer = answer_alone(q);
  // Declines are stored too, so a question that failed once is not run again for this display.
  batch->store(std::move(q), answer);
  return answer;
}

// The extracted copies' kinds carried onto `input`.
std::optional<sarvik_ast::CVExpr<B>> carried(const sarvik_ast::CVExpr<B>& input, const std::vector<LaTeXExpr>& binders,
                                             const std::vector<LaTeXExpr>& copies) {
  // Copies are matched to binders by position, which only makes sense when there is one copy for
  // each binder.
  if (binders.size() != copies.size()) return std::nullopt;
  ExtractedBinders extracted;
  // The key is the address of the binder's node, so `binders` has to outlive the carry.
  for (std::size_t k = 0; k < binders.size(); ++k) extracted.emplace(&binders[k].node(), copies[k]);
  try {
    // The walk recurses through the input, so the stack is sized from its depth; input too deep
    // for it ends as a decline through the handler below.
    auto result = run_with_deep_stack([&] { return sarvik_ast::node_depth(input); },
                                      sarvik_conversion::kNodeCodecStackBytesPerLevel,
                                      [&] { return carry_set_kinds(input, extracted); });
    if (!result.ok()) return std::nullopt;
    return std::move(result).value();
  } catch (const corvane::InternalError&) {
    return std::nullopt;
  }
}

}  // namespace latex_engine_simplifier_detail

using latex_engine_simplifier_detail::as_comprehension;
using latex_engine_simplifier_detail::as_expr;
using latex_engine_simplifier_detail::asked;
using latex_engine_simplifier_detail::carried;

// Returning `e` itself means there was nothing to do, while null means a decline. The batch is
// tried first, and a direct run happens only when the thread has none.
std::optional<sarvik_ast::CVExpr<B>> LaTeXEngineSimplifier::optimize_membership(
    bool approximate, const sarvik_ast::CVExpr<B>& e, std::optional<sarvik_ast::TypeFacts<B>> facts) const {
  const sarvik_ast::TypeFacts<B> given = facts.value_or(sarvik_ast::TypeFacts<B>{});
  const MembershipSets sets(e);
  // Checked before a question is built, so an expression the rules cannot change costs neither an
  // encoding nor a run.
  if (!sets.could_change(approximate, given)) return e;
  if (auto answer = asked(QuestionKind::Membership, approximate, e, sets, given)) {
    if (!*answer) return std::nullopt;
    return carried(e, sets.binders(), **answer);
  }
  auto result = latex_engine::optimize_membership(approximate, e, given);
  if (!result.ok()) return std::nullopt;
  return std::move(result).value();
}

// Comprehensions are always asked with the exact program, hence the constant false for the flag
// throughout.
std::optional<sarvik_ast::Comprehension<B>> LaTeXEngineSimplifier::simplify_comprehension(
    const sarvik_ast::Comprehension<B>& c, sarvik_ast::TypeFacts<B> facts) const {
  const sarvik_ast::CVExpr<B> whole = as_expr(c);
  const MembershipSets sets(whole);
  if (!sets.could_change(false, facts)) return c;
  if (auto answer = asked(QuestionKind::Comprehension, false, whole, sets, facts)) {
    // The whole comprehension is the single root of its question, so an answer of any other size
    // cannot be used.
    if (!*answer || (*answer)->size() != 1) return std::nullopt;
    // A schedule that rewrote more than kinds gives its comprehension as
    // extracted.
    if (auto kinds = carried(whole, {whole}, **answer)) return as_comprehension(*kinds);
    return as_comprehension((*answer)->front());
  }
  // Reached only without a batch. The facts go in before the comprehension is added and the
  // schedule runs, so the typing rules can read them from the first step.
  sarvik_conversion::KeptEGraph lease = sarvik_conversion::lease_kept_egraph(kept_membership_program(false));
  try {
    // A refused fact leaves the others in; the run goes on without it.
    (void)sarvik_conversion::run_commands(lease.egraph(), membership_fact_actions(sets, facts));
    auto result =
        simplify_comprehension_with_schedule(lease.egraph(), sarvik_conversion::membership_schedule(false), c);
    if (!result.ok()) return std::nullopt;
    return std::move(result).value();
  } catch (const corvane::InternalError&) {
    // After a throw the state of the instance is unknown, so it is marked before the lease ends.
    lease.spoil();
    return std::nullopt;
  }
}

// Built on the first call and kept for the life of the process, so the pointer that the
// installation hands over stays valid.
const LaTeXEngineSimplifier& latex_engine_simplifier() {
  static const LaTeXEngineSimplifier simplifier;
  return simplifier;
}

void install_latex_engine_simplifier() { sarvik_ast::install_egraph_simplifier(&latex_engine_simplifier()); }

}  // namespace corvane::latex_engine
