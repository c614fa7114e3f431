// The rows of `hint_detected` among the outputs of the run's print command,
// and those of the chunks read back.
#include "corvane_constraint_detection/run/detect_constraint_hints.h"

namespace corvane::detection {

// Takes hints only from print outputs of the `hint_detected` function. Each row borrows the
// address of its output's term store instead of copying it, so a row must not outlive the outputs
// held here.
std::vector<DetectedHintRows::Row> DetectedHintRows::printed_rows() const {
  std::vector<Row> out;
  for (const sarvik::CommandOutput& output : outputs_) {
    const auto* printed = output.get_if<sarvik::CommandOutput::PrintFunction>();
    if (printed == nullptr || printed->function.decl.name != "hint_detected") continue;
    for (const auto& [call, value] : printed->rows) {
      const sarvik::Term& term = printed->termdag.get(call);
      // The printed call has to be an application with exactly one child; for (hint_detected h)
      // the row keeps h, not the call.
      if (term.kind() != sarvik::Term::Kind::App || term.name() != "hint_detected" || term.children().size() != 1) continue;
      out.push_back(Row{&printed->termdag, term.children()[0]});
    }
  }
  return out;
}

std::vector<DetectedHintRows::Row> DetectedHintRows::rows() const {
  std::vector<Row> out = printed_rows();
  for (const DecodedChunk& chunk : chunks_) {
    for (const sarvik::TermId term : chunk.terms) {
      // A chunk entry of kNoTerm has no term to point at, so this list can be shorter than the
      // chunk's terms.
      if (term != DecodedChunk::kNoTerm) out.push_back(Row{&chunk.termdag, term});
    }
  }
  return out;
}

}  // namespace corvane::detection
