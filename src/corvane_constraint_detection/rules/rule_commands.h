// The rewrite commands of the detection rule sets, written into one rule
// set. Each command carries a code span at the line of the rule builder
// that writes it, so that an engine message about a refused rule points at
// that builder's table rather than at a helper shared by every layer. A
// command runs on its own; a refusal comes back as SarvikError holding the
// engine's message, with the commands before it kept.
#pragma once

#include <source_location>
#include <string>
#include <vector>

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::detection {

using RuleWhere = std::source_location;

class RuleSetWriter {
 public:
  RuleSetWriter(sarvik::EGraph& egraph, std::string ruleset) : egraph_(egraph), ruleset_(std::move(ruleset)) {}

  // (ruleset R): a rule set of that name already declared is refused.
  [[nodiscard]] sarvik_conversion::DeclareResult declare(RuleWhere where = RuleWhere::current());
  // (rewrite lhs rhs :when (conditions) :ruleset R), never subsuming the
  // matched left side. A bare variable on the left needs a condition that
  // binds it.
  [[nodiscard]] sarvik_conversion::DeclareResult rewrite(sarvik::Expr lhs, sarvik::Expr rhs,
                                                         std::vector<sarvik::Fact> conditions = {},
                                                         RuleWhere where = RuleWhere::current());
  // The same rewrite in both directions, under the same conditions.
  [[nodiscard]] sarvik_conversion::DeclareResult birewrite(sarvik::Expr lhs, sarvik::Expr rhs,
                                                           std::vector<sarvik::Fact> conditions = {},
                                                           RuleWhere where = RuleWhere::current());

 private:
  sarvik::EGraph& egraph_;
  std::string ruleset_;
};

}  // namespace corvane::detection
