// Expansion of with-ruleset: each wrapped command, macros expanded, must be
// a rule or rewrite without a rule set of its own.
#include "sarvik-experimental/with_ruleset_macro.h"

#include <utility>

namespace sarvik::experimental {

namespace {

// The rule set field of a rule or rewrite, or null for other commands.
std::string* ruleset_of(Command& command) {
  if (command.is<Command::Rule>()) return &command.as<Command::Rule>().rule.ruleset;
  if (command.is<Command::Rewrite>()) return &command.as<Command::Rewrite>().ruleset;
  if (command.is<Command::BiRewrite>()) return &command.as<Command::BiRewrite>().ruleset;
  return nullptr;
}

}  // namespace

ParseResult<std::vector<Command>> WithRulesetMacro::parse(std::span<const Sexp> args, const Span& span,
                                                          Parser& parser) const {
  if (args.empty() || !args[0].is_atom()) return parse_error(span, "expected (with-ruleset <ruleset> <command>*)");
  const std::string& ruleset = args[0].as_atom();
  std::vector<Command> out;
  for (const Sexp& item : args.subspan(1)) {
    std::vector<Command> commands = CORVANE_TRY(parser.parse_command(item));
    for (Command& command : commands) {
      std::string* target = ruleset_of(command);
      if (target == nullptr) return parse_error(item.span(), "expected rule or rewrite");
      if (!target->empty()) return parse_error(item.span(), "expected rules in `with-ruleset` to have empty ruleset");
      *target = ruleset;
      out.push_back(std::move(command));
    }
  }
  return out;
}

}  // namespace sarvik::experimental
