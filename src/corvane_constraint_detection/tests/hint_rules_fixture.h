// An engine instance declared as the detection run declares it, for tests
// that state constraint facts directly in the engine's command language,
// run the detection schedule and read `hint_detected` back as text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvane_constraint_detection/rules/analysis_rule_sets.h"
#include "corvane_constraint_detection/rules/detection_rule_sets.h"
#include "corvane_constraint_detection/run/detection_schedule.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/sets/set_optimization_rules.h"
#include "corvane_sarvik/simplification/simplification_primitives.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"

namespace corvane::detection::hint_rules_fixture {

using compiler::ConstraintHintName;

// The engine's text of a failed step; empty on success.
template <class R>
std::string refusal_of(const R& result) {
  if (result.ok()) return "";
  if constexpr (requires { result.error().error; }) return result.error().error.message();
  else if constexpr (requires { result.error().message(); }) return result.error().message();
  else return result.error().to_string();
}

// The run's declarations before its facts, in the run's order: the
// universe, the typing layer, the condition relations, "propagation", the
// primitives, the sign relations (which the algebra reads), the analysis
// and algebra rule sets, the run's tables and MODEL_ANALYSIS. Empty on
// success, else the first refusal.
inline std::string declare_run_tables(sarvik::EGraph& egraph) {
  std::vector<std::function<std::string()>> steps = {
      [&] { return refusal_of(sarvik_conversion::declare_analysis_universe(egraph)); },
      [&] { return refusal_of(sarvik_typing::declare_typing_rules(egraph)); },
      [&] { return refusal_of(sarvik_conversion::declare_condition_functions(egraph)); },
      [&] { return refusal_of(sarvik_sets::declare_set_optimization_rules(egraph)); },
      [&] { return refusal_of(sarvik_simplification::register_simplification_primitives(egraph)); },
      [&] {
        return refusal_of(egraph.parse_and_run_program(
            std::nullopt, "(relation non_zero (Expr)) (relation positive (Expr)) (relation negative (Expr))"));
      },
      [&] { return refusal_of(declare_bound_analysis_rules(egraph)); },
      [&] { return refusal_of(declare_constant_folding_rules(egraph)); },
      [&] { return refusal_of(declare_basic_algebraic_rules(egraph)); },
      [&] { return refusal_of(declare_shape_computation_rules(egraph)); },
      [&] {
        return refusal_of(egraph.parse_and_run_program(std::nullopt, R"(
          (ruleset CONSTRAINT_PROPAGATION) (ruleset DETECTION_PREDICATES)
          (relation hint_detected (ConstraintHint))
          (function constraint_sources (Expr) ConstraintSources :merge (set-union old new))
          (function sum_of_vars (Expr) Variables :merge old)
          (relation all_binary_vars (Variables))
          (relation set_like_of (Type Type))
          (ruleset MODEL_ANALYSIS))"));
      },
  };
  for (const auto& step : steps) {
    std::string refused = step();
    if (!refused.empty()) return refused;
  }
  return "";
}

// The rules of the predicates and of each kind, as the run installs them.
inline std::string declare_hint_rule_sets(sarvik::EGraph& egraph, const std::vector<ConstraintHintName>& kinds) {
  std::string refused = refusal_of(declare_detection_predicates(egraph));
  for (ConstraintHintName kind : kinds) {
    if (!refused.empty()) return refused;
    refused = refusal_of(declare_hint_functions(kind, egraph));
    if (refused.empty()) refused = refusal_of(declare_hint_rules(kind, egraph));
  }
  return refused;
}

// A fresh instance with every declaration of the run and the given kinds.
inline sarvik::EGraph detection_engine(const std::vector<ConstraintHintName>& kinds, std::string& refused) {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  refused = declare_run_tables(egraph);
  if (refused.empty()) refused = declare_hint_rule_sets(egraph, kinds);
  return egraph;
}

// The program's printed outputs, or "error: " and the engine's message.
inline std::string run_text(sarvik::EGraph& egraph, const std::string& program) {
  auto outputs = egraph.parse_and_run_program(std::nullopt, program);
  if (!outputs.ok()) return "error: " + outputs.error().to_string();
  std::string out;
  for (const sarvik::CommandOutput& o : outputs.value()) out += o.to_string();
  return out;
}

// The detection schedule of the default settings with `iterations` passes.
inline std::string run_detection(sarvik::EGraph& egraph, std::uint64_t iterations) {
  auto run = sarvik_conversion::run_detection_schedule(
      detection_schedule(sarvik_conversion::BackOffSettings{500, 2}, iterations), egraph);
  return run.ok() ? "" : run.error().to_string();
}

// The rows of hint_detected, one hint term per line, in the engine's order.
inline std::vector<std::string> hint_rows(sarvik::EGraph& egraph) {
  auto outputs = egraph.parse_and_run_program(std::nullopt, "(print-function hint_detected 1000)");
  std::vector<std::string> rows;
  if (!outputs.ok()) return {"error: " + outputs.error().to_string()};
  const auto* printed = outputs.value().at(0).get_if<sarvik::CommandOutput::PrintFunction>();
  for (const auto& [call, value] : printed->rows) {
    const sarvik::Term& term = printed->termdag.get(call);
    rows.push_back(printed->termdag.term_to_expr(term.children().at(0), sarvik::Span()).to_string());
  }
  return rows;
}

}  // namespace corvane::detection::hint_rules_fixture
