// Constructing schedulers by kind name from a kind call's arguments: the
// back-off keywords, their faults, and an unknown kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik-experimental/back_off_scheduler.h"
#include "sarvik-experimental/scheduler_registry.h"

namespace sarvik::experimental {
namespace scheduler_registry_test {

// The kind call's head and arguments, parsed as the command language does.
struct Call {
  std::string head;
  std::vector<Expr> args;
};
Call parse_call(EGraph& egraph, const std::string& text) {
  auto parsed = egraph.parser().parse_expr_from_text(std::nullopt, text);
  EXPECT_TRUE(parsed.ok()) << text;
  const auto& call = parsed.value().as_call();
  // Head and arguments are copied, since call refers into parsed, which ends with this function.
  return Call{call.head, call.args};
}

TEST(SchedulerRegistry, BackOffReadsItsKeywordsAndRefusesMalformedOnes) {
  EGraph egraph = EGraph::make_default();
  struct Case {
    const char* text;
    // "limit/length", or the parse error's message.
    std::string expected;
  };
  // The first three are accepted: a keyword left out keeps its default, 1000 or 5, a ban length of
  // 0 is allowed, and the unknown :other is passed over. The lone :match-limit fails on the count
  // of arguments, while 3 4 is an even pair and so gets as far as the tag name check.
  const Case cases[] = {
      {"(back-off)", "1000/5"},
      {"(back-off :match-limit 2 :ban-length 1)", "2/1"},
      {"(back-off :ban-length 0 :other \"x\")", "1000/0"},
      {"(back-off :match-limit)", "back-off takes keyword/value pairs, got an odd number of arguments"},
      {"(back-off 3 4)", "Invalid tag name: 3"},
      {"(back-off :match-limit (f 1))", "Invalid tag value: (f 1)"},
      {"(back-off :ban-length 1 :ban-length 2)", "Tag name already exists: :ban-length"},
      {"(back-off :match-limit 2.5)", "Invalid match limit: 2.5"},
      {"(back-off :match-limit -1)", "Invalid match limit: -1"},
      {"(back-off :ban-length \"5\")", "Invalid ban length: \"5\""},
  };
  for (const auto& c : cases) {
    const Call call = parse_call(egraph, c.text);
    // The result has two layers: an empty optional means no such kind, an error inside it means
    // the kind is known but refused its arguments.
    auto made = SchedulerRegistry::instance().construct(call.head, egraph, call.args);
    ASSERT_TRUE(made.has_value()) << c.text;
    std::string got;
    if (made->ok()) {
      // The cast to a reference throws if another scheduler type was built, which fails the test.
      const auto& s = dynamic_cast<const BackOffScheduler&>(*made->value());
      got = std::to_string(s.default_match_limit()) + "/" + std::to_string(s.default_ban_length());
    } else {
      const auto* parse = made->error().get_if<Error::ParseError>();
      ASSERT_NE(parse, nullptr) << c.text;
      got = parse->error.message;
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
  // These arguments would suit back-off, so the empty result comes from the name alone.
  const Call unknown = parse_call(egraph, "(fair :match-limit 2)");
  EXPECT_FALSE(SchedulerRegistry::instance().construct(unknown.head, egraph, unknown.args).has_value());
}

}  // namespace scheduler_registry_test
}  // namespace sarvik::experimental
