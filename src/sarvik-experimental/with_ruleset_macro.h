// WithRulesetMacro: the command macro "(with-ruleset <ruleset> <command>*)",
// which moves the rules and rewrites it wraps into the named rule set. It
// neither declares nor checks the set; type checking reports an undeclared
// one.
#pragma once

#include "sarvik/sarvik-ast/parser.h"

namespace sarvik::experimental {

class WithRulesetMacro final : public CommandMacro {
 public:
  std::string name() const override { return "with-ruleset"; }
  ParseResult<std::vector<Command>> parse(std::span<const Sexp> args, const Span& span,
                                          Parser& parser) const override;
};

}  // namespace sarvik::experimental
