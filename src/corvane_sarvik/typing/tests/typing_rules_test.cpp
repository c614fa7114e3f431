// The typing builders' refusals and what they leave behind. What the rules
// derive, in both universes and at 1 and 15 threads, is in the golden
// programs typing_rules_analysis.sarvik and typing_rules_latex.sarvik.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/driver/prelude.h"

namespace corvane::sarvik_typing {
namespace typing_rules_test {

using sarvik::EGraph;
using sarvik_conversion::DeclareResult;
using sarvik_conversion::SarvikConversionError;

constexpr std::string_view kEngineFailed = "Internal error: the e-graph engine failed during constraint detection.\n\n";

void must(const DeclareResult& result) {
  if (!result.ok()) throw std::runtime_error(result.error().message());
}

EGraph with_universe(bool latex) {
  EGraph egraph = sarvik::experimental::new_experimental();
  must(latex ? sarvik_conversion::declare_latex_universe(egraph)
             : sarvik_conversion::declare_analysis_universe(egraph));
  return egraph;
}

// The number of rules of a rule set, or -1 when it is not declared.
int rules_of(const EGraph& egraph, std::string_view ruleset) {
  auto found = egraph.rulesets().find(std::string(ruleset));
  return found == egraph.rulesets().end() ? -1 : static_cast<int>(found->second.rules().size());
}

bool has_function(const EGraph& egraph, const char* name) { return egraph.functions().contains(name); }

struct Refusal {
  const char* what;
  bool universe;
  // What runs before the builder under test.
  std::function<void(EGraph&)> before;
  std::function<DeclareResult(EGraph&)> builder;
  // Texts the engine's message holds: the name it stopped at, and the
  // builder's own source, which the commands' spans name.
  std::vector<std::string> mentions;
  // What the e-graph holds afterwards.
  std::function<void(const EGraph&)> left;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class TypingRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(TypingRefusals, ComeBackAsTheEnginesMessageAndKeepWhatWasDeclared) {
  const Refusal& c = GetParam();
  for (bool latex : {false, true}) {
    EGraph egraph = c.universe ? with_universe(latex) : sarvik::experimental::new_experimental();
    if (c.before) c.before(egraph);
    const DeclareResult result = c.builder(egraph);
    ASSERT_FALSE(result.ok()) << c.what;
    const SarvikConversionError& error = result.error();
    EXPECT_EQ(error.kind(), SarvikConversionError::Kind::SarvikError) << c.what;
    const std::string message = error.message();
    EXPECT_EQ(message.substr(0, kEngineFailed.size()), kEngineFailed) << c.what;
    EXPECT_EQ(message.substr(kEngineFailed.size()), error.text()) << c.what;
    for (const std::string& text : c.mentions) {
      EXPECT_NE(error.text().find(text), std::string::npos) << c.what << ": no \"" << text << "\" in\n" << message;
    }
    c.left(egraph);
    if (!c.universe) break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypingRefusals,
    ::testing::Values(
        // The first declaration of the second call is refused, so nothing
        // is added: still nine rules.
        Refusal{"second typing rules", true, [](EGraph& e) { must(declare_typing_rules(e)); },
                declare_typing_rules,
                {"Function already bound type_of", "typing_rules.cpp"},
                [](const EGraph& e) { EXPECT_EQ(rules_of(e, kTypingRules), 9); }},
        // No sort "Expr": nothing of the layer exists afterwards.
        Refusal{"typing rules without a universe", false, nullptr, declare_typing_rules,
                {"Undefined sort Expr", "typing_rules.cpp"},
                [](const EGraph& e) {
                  EXPECT_FALSE(has_function(e, "type_of"));
                  EXPECT_FALSE(has_function(e, "element_of"));
                  EXPECT_EQ(rules_of(e, kTypingRules), -1);
                }},
        // The plain declaration refuses the rule set's second declaration.
        Refusal{"second approximate rules", true,
                [](EGraph& e) {
                  must(declare_typing_rules(e));
                  must(declare_approx_typing_rules(e));
                },
                declare_approx_typing_rules, {"Shadowing is not allowed, but found approx_typing_rules", "approx_typing_rules.cpp"},
                [](const EGraph& e) { EXPECT_EQ(rules_of(e, kApproxTypingRules), 1); }},
        // The rule names `type_of`, which is not declared yet; the rule set
        // declared before it stays, empty.
        Refusal{"approximate rules before the typing rules", true, nullptr, declare_approx_typing_rules,
                {"Unbound function type_of", "approx_typing_rules.cpp"},
                [](const EGraph& e) { EXPECT_EQ(rules_of(e, kApproxTypingRules), 0); }}),
    [](const auto& info) { return std::to_string(info.index); });

// An e-graph whose "typing_rules" some other layer declared already takes
// the typing rules into that set.
TEST(TypingRules, AcceptAnExistingRuleSetOfTheirName) {
  EGraph egraph = with_universe(false);
  ASSERT_TRUE(sarvik::prelude::add_ruleset(egraph, std::string(kTypingRules)).ok());
  must(declare_typing_rules(egraph));
  EXPECT_EQ(rules_of(egraph, kTypingRules), 9);
}

}  // namespace typing_rules_test
}  // namespace corvane::sarvik_typing
