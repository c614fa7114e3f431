// The test hooks of the detection run, for the test module only.
//
// A fault makes one named step of every run fail as if the engine had
// answered a given text. It is process-wide (runs may start on any
// thread, the deep-stack runner's included), so it is guarded.
//
// A tracer, handed to one run, records what that run sends to the engine
// and what the instance holds after the read-back. A traced run declares
// an instance of its own, never the kept declared one, so that its
// commands start with the declarations every run stands on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-reports/run_report.h"

namespace corvane::detection {

// The steps a fault can name: "declarations", "model_analysis",
// "register_constraint", "type_facts", "schedule", "print".
struct DetectionFault {
  std::string step;
  std::string text;
};

// Sets (or, with nullopt, clears) the fault of every later run; returns
// the previous one.
std::optional<DetectionFault> set_detection_fault_for_testing(std::optional<DetectionFault> fault);
// The text the step fails with, if a fault names it.
std::optional<std::string> detection_fault_text(std::string_view step);

// What one traced run sent and left.
struct DetectionTrace {
  // Every command the engine received, in order, in its printed syntax.
  std::vector<std::string> commands;
  // Every rule set in declaration order with its rules' names in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> rule_sets;
  // The print-function output of each asked table, in the order asked.
  std::vector<std::string> tables;
  // The run's merged report as two-space JSON.
  std::string report_json;
};

class DetectionTracer {
 public:
  explicit DetectionTracer(std::vector<std::string> tables);

  // Records every later command of the instance, before the engine
  // prepares it; call it on the fresh instance before any declaration.
  void attach(sarvik::EGraph& egraph);
  // Stops recording, then reads the rule sets, prints the asked tables
  // and keeps the report. A table the instance does not declare is the
  // engine's refusal of its print.
  sarvik::EngineResult<corvane::Unit> finish(sarvik::EGraph& egraph, const sarvik::report::RunReport& report);

  DetectionTrace take() { return std::move(trace_); }

 private:
  struct Recording {
    bool on = true;
    std::vector<std::string> commands;
  };
  std::vector<std::string> asked_;
  std::shared_ptr<Recording> recording_;
  DetectionTrace trace_;
};

}  // namespace corvane::detection
