// An engine instance declared as the detection run declares it, for tests
// that state constraint facts directly in the engine's command language,
// run the detection schedule and read `hint_detected` back as text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane_constraint_detection/analysis/bound_analysis_rules.h"
#include "corvane_constraint_detection/analysis/shape_computation_rules.h"
#include "corvane_constraint_detection/rules/detection_rule_sets.h"
#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/run/detection_schedule.h"
#include "corvane_sarvik/rule_operations.h"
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

// The run's declarations before its facts, then MODEL_ANALYSIS, which the
// run's model analysis declares. Empty on success, else the first refusal.
inline std::string declare_run_tables(sarvik::EGraph& egraph) {
  std::string refused = refusal_of(declare_detection_program(egraph));
  if (refused.empty()) refused = refusal_of(sarvik_conversion::ensure_ruleset(egraph, "MODEL_ANALYSIS"));
  return refused;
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
    if (term.children().empty()) return {"error: a printed row without arguments"};
    rows.push_back(printed->termdag.term_to_expr(term.children()[0], sarvik::Span()).to_string());
  }
  return rows;
}

}  // namespace corvane::detection::hint_rules_fixture
