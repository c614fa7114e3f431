// Running engine text in tests: the printed outputs of a program in
// order, or "error: " and the display of the error that stopped it.
#pragma once

#include <optional>
#include <string>

#include "sarvik/driver/egraph.h"

namespace sarvik::program_text {

// One row of a table of programs: what it shows, its text, its printed
// outputs (or "error: " and the display).
struct ProgramCase {
  const char* name;
  std::string program;
  const char* expected;
};

inline std::string run(EGraph& egraph, const std::string& text) {
  auto result = egraph.parse_and_run_program(std::nullopt, text);
  if (!result.ok()) return "error: " + result.error().to_string();
  std::string out;
  for (const CommandOutput& output : result.value()) output.fmt(out);
  return out;
}

// On a new default e-graph.
inline std::string run_fresh(const std::string& text) {
  EGraph egraph = EGraph::make_default();
  return run(egraph, text);
}

}  // namespace sarvik::program_text
