// The test hook of the detection run, for the test module only: a fault
// that makes one named step of every run fail as if the engine had
// answered a given text. It is process-wide (runs may start on any
// thread, the deep-stack runner's included), so it is guarded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace corvane::detection
