// FreshMacro: the command rewriter behind "(unstable-fresh! <sort> [:cost
// N] [:unextractable])" in a rule's actions. A rule using it gets a fresh
// constructor keyed by the values of the query's variables and the call's
// position, and each call becomes that constructor applied to them, so a
// match yields the same terms however often the rule runs on it and
// different matches different ones. Only rules are rewritten; a call left
// anywhere else fails later as an unknown function.
#pragma once

#include "sarvik/driver/egraph.h"

namespace sarvik::experimental {

inline constexpr const char* kFreshCallHead = "unstable-fresh!";

class FreshMacro final : public CommandRewriter {
 public:
  // The rule unchanged when it has no fresh call; otherwise the table's
  // declaration (named from the hint "GeneratedFreshTable", inputs the
  // query variables' sorts in order of first appearance and i64, output,
  // cost and extractability from the first call), then the rewritten rule.
  // A malformed call is a parse error at its span; a query that does not
  // type check gives its type error.
  EngineResult<std::vector<Command>> expand(Command command, Parser& parser, TypeInfo& type_info) const override;
};

}  // namespace sarvik::experimental
