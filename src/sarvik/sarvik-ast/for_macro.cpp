// Expansion of the for macro into a rule set, a rule and a run.
#include "sarvik/sarvik-ast/for_macro.h"

namespace sarvik {

ParseResult<std::vector<Command>> ForMacro::parse(std::span<const Sexp> args, const Span& span,
                                                  Parser& parser) const {
  if (args.size() != 2) return parse_error(span, "expected (for <query> <action>)");
  // Both names are drawn before anything can fail, so every use advances
  // the counts alike.
  std::string ruleset = parser.symbol_gen().fresh("for_ruleset");
  std::string rule_name = parser.symbol_gen().fresh("for_rule");
  std::span<const Sexp> query = CORVANE_TRY(args[0].expect_list("query"));
  std::vector<Fact> body;
  for (const Sexp& item : query) body.push_back(CORVANE_TRY(parser.parse_fact(item)));
  std::span<const Sexp> action_items = CORVANE_TRY(args[1].expect_list("action"));
  std::vector<Action> head;
  for (const Sexp& item : action_items) {
    std::vector<Action> more = CORVANE_TRY(parser.parse_action(item));
    for (auto& action : more) head.push_back(std::move(action));
  }
  std::vector<Command> out;
  out.push_back(Command::AddRuleset{span, ruleset});
  out.push_back(Command::Rule{Rule{span, std::move(head), std::move(body), std::move(rule_name), ruleset}});
  out.push_back(Command::RunSchedule{Schedule::run(span, RunConfig{ruleset, std::nullopt})});
  return out;
}

}  // namespace sarvik
