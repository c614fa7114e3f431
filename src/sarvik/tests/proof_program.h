// Programs for the proof tests: engine text prepared and run command by
// command on an e-graph, kept as the resolved commands the proof checker
// reads.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sarvik/driver/egraph.h"
#include "sarvik/proofs/proof_eval.h"

namespace sarvik::proof_program {

// Faults the test on a command that does not prepare or run.
inline ProofProgram prepare_and_run(EGraph& egraph, const std::string& text) {
  ProofProgram program;
  auto parsed = parse_program(egraph.parser(), std::nullopt, text);
  if (!parsed.ok()) {
    ADD_FAILURE() << "parse: " << parsed.error().to_string();
    return program;
  }
  for (Command& command : parsed.value()) {
    auto prepared = egraph.prepare_command(std::move(command));
    if (!prepared.ok()) {
      ADD_FAILURE() << "prepare: " << prepared.error().to_string();
      return program;
    }
    for (ResolvedCommand& resolved : prepared.value().to_run) {
      program.push_back(resolved);
      auto ran = egraph.run_command(std::move(resolved));
      if (!ran.ok()) ADD_FAILURE() << "run: " << ran.error().to_string();
    }
  }
  return program;
}

}  // namespace sarvik::proof_program
