// Programs run through the command loop for the tests' rows: their
// printed outputs, or their error's display text.
#pragma once

#include <optional>
#include <string>

#include "sarvik/egraph.h"

namespace sarvik::program_text {

// The printed outputs in order, or "error: " and the error's display text.
inline std::string run(EGraph& egraph, const std::string& text) {
  auto result = egraph.parse_and_run_program(std::nullopt, text);
  if (!result.ok()) return "error: " + result.error().to_string();
  std::string out;
  for (const CommandOutput& output : result.value()) output.fmt(out);
  return out;
}

inline std::string run_fresh(const std::string& text) {
  EGraph egraph = EGraph::make_default();
  return run(egraph, text);
}

}  // namespace sarvik::program_text
