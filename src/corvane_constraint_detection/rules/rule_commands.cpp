// The rewrite commands of the detection rule sets, run one by one.
#include "corvane_constraint_detection/rules/rule_commands.h"

#include <utility>

#include "corvane_sarvik/typing/spanned_builders.h"
#include "sarvik/sarvik-ast/command.h"

namespace corvane::detection {

namespace {

// Shared by both commands, so a rewrite and a birewrite with the same arguments differ only in the
// command that carries them.
sarvik::Rewrite rewrite_of(sarvik::Expr lhs, sarvik::Expr rhs, std::vector<sarvik::Fact> conditions,
                           RuleWhere where) {
  return sarvik::Rewrite{sarvik::Span::code(where), std::move(lhs), std::move(rhs), std::move(conditions)};
}

}  // namespace

// Has to run before the first rewrite when the set does not exist yet; a writer for a set declared
// elsewhere skips it.
sarvik_conversion::DeclareResult RuleSetWriter::declare(RuleWhere where) {
  return sarvik_typing::run(egraph_, sarvik_typing::ruleset(ruleset_, where));
}

sarvik_conversion::DeclareResult RuleSetWriter::rewrite(sarvik::Expr lhs, sarvik::Expr rhs,
                                                        std::vector<sarvik::Fact> conditions, RuleWhere where) {
  sarvik::Rewrite rule = rewrite_of(std::move(lhs), std::move(rhs), std::move(conditions), where);
  // The final false is the subsume flag: the matched form stays available to the other rules.
  return sarvik_typing::run(egraph_, sarvik::Command::Rewrite{ruleset_, std::move(rule), false});
}

sarvik_conversion::DeclareResult RuleSetWriter::birewrite(sarvik::Expr lhs, sarvik::Expr rhs,
                                                          std::vector<sarvik::Fact> conditions, RuleWhere where) {
  // Each side is the query of one direction, so a variable found on one side alone would be
  // unbound in the other. A law that drops a variable, such as min(a, max(a, b)) => a, therefore
  // needs the one-way rewrite.
  sarvik::Rewrite rule = rewrite_of(std::move(lhs), std::move(rhs), std::move(conditions), where);
  return sarvik_typing::run(egraph_, sarvik::Command::BiRewrite{ruleset_, std::move(rule)});
}

}  // namespace corvane::detection
