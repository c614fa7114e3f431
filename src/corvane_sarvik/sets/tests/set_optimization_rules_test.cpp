// The set-optimisation builders' refusals, and the run report of a
// trailing identical assignment. What the rules derive is in the golden
// programs set_optimisation_*.sarvik.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_sarvik/sets/set_optimization_rules.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"

namespace corvane::sarvik_sets {
namespace set_optimization_rules_test {

using sarvik::EGraph;

void must(bool ok, const std::string& message) {
  if (!ok) throw std::runtime_error(message);
}

// A fresh e-graph of either universe with the typing layer.
EGraph with_universe(bool latex) {
  EGraph egraph = sarvik::experimental::new_experimental();
  auto universe = latex ? sarvik_conversion::declare_latex_universe(egraph)
                        : sarvik_conversion::declare_analysis_universe(egraph);
  must(universe.ok(), universe.ok() ? "" : universe.error().message());
  auto typing = sarvik_typing::declare_typing_rules(egraph);
  must(typing.ok(), typing.ok() ? "" : typing.error().message());
  return egraph;
}

// A builder's refusal as the engine's message; empty on success.
using Builder = std::function<std::string(EGraph&)>;

template <class R>
std::string refusal(const R& result) {
  if (result.ok()) return "";
  if constexpr (std::is_same_v<R, sarvik_conversion::DeclareResult>) return result.error().message();
  else return result.error().to_string();
}

struct Named {
  const char* ruleset;
  Builder build;
};

const Named kBuilders[] = {
    {"propagation", [](EGraph& e) { return refusal(declare_set_optimization_rules(e)); }},
    {"comprehension", [](EGraph& e) { return refusal(declare_comprehension_rules(e)); }},
    {"equate-vars", [](EGraph& e) { return refusal(declare_equate_vars_rules(e)); }},
    {"remove-identical", [](EGraph& e) { return refusal(declare_remove_identical_rules(e)); }},
    {"inline-trailing-assignments", [](EGraph& e) { return refusal(declare_inline_trailing_assignments_rules(e)); }},
};

std::size_t rules_of(const EGraph& egraph, const char* ruleset) {
  return egraph.rulesets().find(ruleset)->second.rules().size();
}

// Each rule set is declared plainly, so a builder runs once per e-graph;
// its second call is refused at the rule set and adds no rule.
TEST(SetOptimizationRules, EachBuilderRefusesASecondCall) {
  for (bool latex : {false, true}) {
    EGraph egraph = with_universe(latex);
    auto program = declare_set_optimization_program(egraph);
    ASSERT_TRUE(program.ok()) << program.error().message();
    for (const Named& builder : kBuilders) {
      const std::size_t before = rules_of(egraph, builder.ruleset);
      const std::string message = builder.build(egraph);
      EXPECT_NE(message.find(builder.ruleset), std::string::npos) << builder.ruleset << ": " << message;
      EXPECT_EQ(rules_of(egraph, builder.ruleset), before) << builder.ruleset;
    }
  }
}

// "propagation" comes back as SarvikError; the other builders give the
// engine's refusal itself.
TEST(SetOptimizationRules, PropagationRefusalIsTheConversionError) {
  EGraph egraph = with_universe(false);
  auto first = declare_set_optimization_rules(egraph);
  // The condition relations are missing: the first rule is refused.
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().kind(), sarvik_conversion::SarvikConversionError::Kind::SarvikError);
  EXPECT_EQ(first.error().message().rfind(
                "Internal error: the e-graph engine failed during constraint detection.\n\nAt ", 0),
            0u)
      << first.error().message();
  EXPECT_NE(first.error().text().find("assertMany"), std::string::npos) << first.error().text();
  EXPECT_EQ(rules_of(egraph, "propagation"), 0u);
}

// Without `focus` and `concludes` the rules that read them are refused,
// naming the relation, with the rule set declared and empty.
TEST(SetOptimizationRules, FocusedRulesNeedTheirRelations) {
  EGraph egraph = with_universe(false);
  ASSERT_TRUE(sarvik_conversion::declare_condition_functions(egraph).ok());
  const std::pair<const Named*, const char*> cases[] = {{&kBuilders[1], "Unbound function focus"},
                                                         {&kBuilders[4], "Unbound function concludes"}};
  for (const auto& [builder, missing] : cases) {
    const std::string message = builder->build(egraph);
    EXPECT_NE(message.find(missing), std::string::npos) << builder->ruleset << ": " << message;
    EXPECT_EQ(rules_of(egraph, builder->ruleset), 0u) << builder->ruleset;
  }
}

// {v : v ∈ A; v := v}: "remove-identical" drops the trailing assignment
// and the inlining rule never matches it, its query asking for a side
// not equal to the variable. At 1 and at 15 threads.
TEST(SetOptimizationRules, TrailingIdenticalAssignmentIsRemovedWithoutInlining) {
  const char* program = R"(
    (let v (Var (MkVar "v" 0 (MkNonce 0))))
    (let root (MkComprehension v (ConsConditions (BelongTo v (FVar "A") (MkNoExt))
                                   (ConsConditions (Let v v) (NilConditions)))))
    (focus root)
    (run-schedule (saturate (seq (run comprehension) (run propagation)))
                  (saturate (seq (run equate-vars) (run remove-identical)))
                  (saturate (run inline-trailing-assignments)))
    (extract root))";
  for (std::size_t threads : {1u, 15u}) {
    sarvik::ScopedThreadCount count(threads);
    EGraph egraph = with_universe(false);
    ASSERT_TRUE(declare_set_optimization_program(egraph).ok());
    auto outputs = egraph.parse_and_run_program(std::nullopt, program);
    ASSERT_TRUE(outputs.ok()) << outputs.error().to_string();
    std::string printed;
    for (const auto& output : outputs.value()) output.fmt(printed);
    EXPECT_EQ(printed,
              "(MkComprehension (Var (MkVar \"v\" 0 (MkNonce 0))) (ConsConditions (BelongTo (Var (MkVar \"v\" 0 "
              "(MkNonce 0))) (FVar \"A\") (MkNoExt)) (NilConditions)))\n");
    const sarvik::CommandOutput::RunSchedule* report = nullptr;
    for (const auto& output : outputs.value()) {
      if (report == nullptr) report = std::get_if<sarvik::CommandOutput::RunSchedule>(&output.node());
    }
    ASSERT_NE(report, nullptr);
    const auto& inline_rules = egraph.rulesets().find("inline-trailing-assignments")->second.rules();
    ASSERT_EQ(inline_rules.size(), 1u);
    const auto& matches = report->report.num_matches_per_rule;
    const auto found = matches.find(inline_rules.begin()->first);
    EXPECT_EQ(found == matches.end() ? 0u : found->second, 0u) << threads << " threads";
  }
}

}  // namespace set_optimization_rules_test
}  // namespace corvane::sarvik_sets
