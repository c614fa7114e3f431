// What each requested hint kind installs: for one-hot the rule
// "one-hot-rule" alone, for SOS1 the function `partial_sos1_candidate` and
// the SOS1 rules. A kind that is not requested installs nothing.
#include <utility>

#include "corvane_constraint_detection/rules/detection_rule_commands.h"
#include "corvane_constraint_detection/rules/detection_rule_sets.h"
#include "corvane_constraint_detection/rules/sos1_rules.h"
#include "corvane_constraint_detection/rules/sum_hint_rule.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {

namespace {

DetectionRule one_hot_rule() {
  return sum_hint_rule("one-hot-rule", sarvik_ast::MathBinOp::Eql, [](sarvik::Expr sources, sarvik::Expr bs) {
    std::vector<sarvik::Expr> args;
    args.push_back(std::move(sources));
    args.push_back(std::move(bs));
    return sarvik::prelude::call("OneHot", std::move(args));
  });
}

}  // namespace

Result<Unit, ConstraintDetectionFailure> declare_hint_functions(compiler::ConstraintHintName kind,
                                                                sarvik::EGraph& egraph) {
  if (kind != compiler::ConstraintHintName::Sos1) return Unit{};
  // The first value is kept: two big-M constraints on one comparison
  // (c <= 5 * x named twice), or two known upper bounds of c that both fit
  // its coefficient, give one pair of keys two values, and each names a
  // true big-M constraint of the pair. Without a merge they would end the
  // run ("Illegal merge attempted"); a union of both would be a new term
  // on every firing and might never saturate.
  namespace st = sarvik_typing;
  return run_detection_command(egraph, st::function("partial_sos1_candidate", {"Variables", "Variables"},
                                                    "ConstraintInstances", st::var("old")));
}

Result<Unit, ConstraintDetectionFailure> declare_hint_rules(compiler::ConstraintHintName kind, sarvik::EGraph& egraph) {
  if (kind == compiler::ConstraintHintName::Sos1) return declare_sos1_rules(egraph);
  CORVANE_TRY(ensure_detection_ruleset(egraph, kDetectionPredicates));
  std::vector<DetectionRule> rules;
  rules.push_back(one_hot_rule());
  return add_detection_rules(egraph, kDetectionPredicates, std::move(rules));
}

}  // namespace corvane::detection
