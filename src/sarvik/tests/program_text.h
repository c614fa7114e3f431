// The test harness of engine programs: a program text run on an e-graph
// gives its outputs' printed forms in order, or "error: " and the error's
// display, so a test compares one string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sarvik/egraph.h"

namespace sarvik::testing_text {

inline std::string run_text(EGraph& egraph, std::string_view text) {
  auto result = egraph.parse_and_run_program(std::nullopt, text);
  if (!result.ok()) return "error: " + result.error().to_string();
  std::string out;
  for (const CommandOutput& output : result.value()) output.fmt(out);
  return out;
}

}  // namespace sarvik::testing_text
