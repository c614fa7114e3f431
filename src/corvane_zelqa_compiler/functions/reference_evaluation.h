// The switch between the evaluator's fast paths and its general ones. The
// fast paths give the same values, errors and bytes as the general paths
// they shortcut; tests turn the general paths on to compare the two in one
// process. Off by default.
#pragma once

namespace corvane::compiler {

// Whether evaluation takes only its general paths.
bool reference_evaluation();
// Sets it for every later evaluation in the process, on any thread.
void set_reference_evaluation(bool on);

}  // namespace corvane::compiler
