// The grammar of option lists and schedules.
#include <fmt/format.h>

#include "sarvik/sarvik-ast/parser.h"

namespace sarvik {

namespace {

// Parses option lists and schedules, where an atom with a leading ':' separates one group of
// options from the next. parse_schedule starts the recursion at depth zero, and parse_schedule_at
// calls itself through its `sequence` helper, which adds one per level. A run uses parse_options
// to split what follows its rule set.
bool schedule_is_option_key(const Sexp& sexp) { return sexp.is_atom() && sexp.as_atom().starts_with(':'); }

}  // namespace

ParseResult<std::vector<OptionGroup>> Parser::parse_options(std::span<const Sexp> items) const {
  std::vector<OptionGroup> groups;
  std::size_t i = 0;
  while (i < items.size()) {
    if (!schedule_is_option_key(items[i])) return parse_error(items[i].span(), "option key must start with ':'");
    // ":a x y :b" gives the group ":a" with x and y, then ":b" with nothing. The values are views
    // into `items`, not copies.
    std::size_t j = i + 1;
    while (j < items.size() && !schedule_is_option_key(items[j])) ++j;
    groups.push_back(OptionGroup{items[i].as_atom(), items.subspan(i + 1, j - i - 1)});
    i = j;
  }
  return groups;
}

ParseResult<Schedule> Parser::parse_schedule(const Sexp& sexp) { return parse_schedule_at(sexp, 0); }

ParseResult<Schedule> Parser::parse_schedule_at(const Sexp& sexp, std::size_t depth) {
  // A bare name is a leaf, so it is accepted before the depth check and adds no level.
  if (sexp.is_atom()) return Schedule::run(sexp.span(), RunConfig{sexp.as_atom(), std::nullopt});
  auto [head, args, span] = CORVANE_TRY(sexp.expect_call("schedule"));
  // Depth counts from 0, so 1000 nested lists pass and the next one inside them is refused.
  if (depth >= kMaxScheduleDepth) {
    return parse_error(span, fmt::format("schedule nested more than {} levels deep", kMaxScheduleDepth));
  }
  auto sequence = [&](std::span<const Sexp> items) -> ParseResult<Schedule> {
    std::vector<Schedule> schedules;
    schedules.reserve(items.size());
    for (const Sexp& item : items) schedules.push_back(CORVANE_TRY(parse_schedule_at(item, depth + 1)));
    return Schedule::sequence(span, std::move(schedules));
  };
  if (head == "seq") return sequence(args);
  if (head == "repeat") {
    if (args.empty()) return parse_error(span, "usage: (repeat <number of iterations> <schedule>*)");
    std::uint64_t count = CORVANE_TRY(args[0].expect_uint("number of iterations"));
    Schedule inner = CORVANE_TRY(sequence(args.subspan(1)));
    return Schedule::repeat(span, count, std::move(inner));
  }
  if (head == "saturate") {
    Schedule inner = CORVANE_TRY(sequence(args));
    return Schedule::saturate(span, std::move(inner));
  }
  if (head == "run") {
    std::string ruleset;
    std::span<const Sexp> rest = args;
    // Only ":until" may stand in place of the rule set name; the name then stays empty, which
    // means the default rule set.
    if (!args.empty() && !args[0].is_atom(":until")) {
      ruleset = CORVANE_TRY(args[0].expect_atom("ruleset name"));
      rest = args.subspan(1);
    }
    std::vector<OptionGroup> groups = CORVANE_TRY(parse_options(rest));
    RunConfig config{std::move(ruleset), std::nullopt};
    // Exactly one group is accepted, so a repeated ":until" is an error just like an unknown key.
    if (groups.size() == 1 && groups[0].key == ":until") {
      config.until = CORVANE_TRY(parse_facts(groups[0].values));
    } else if (!groups.empty()) {
      return parse_error(span, "could not parse run options");
    }
    return Schedule::run(span, std::move(config));
  }
  return parse_error(span, "expected either saturate, seq, repeat, or run");
}

}  // namespace sarvik
