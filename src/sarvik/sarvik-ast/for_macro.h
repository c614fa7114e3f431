// ForMacro: the command macro "(for <query> <action>)", a one-shot rule in
// a fresh rule set, run once.
#pragma once

#include "sarvik/sarvik-ast/parser.h"

namespace sarvik {

class ForMacro final : public CommandMacro {
 public:
  std::string name() const override { return "for"; }
  ParseResult<std::vector<Command>> parse(std::span<const Sexp> args, const Span& span,
                                          Parser& parser) const override;
};

}  // namespace sarvik
