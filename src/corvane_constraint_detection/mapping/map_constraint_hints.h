// The detected hints onto the compiled instance: every hint becomes one
// instance hint per member of the constraint it rests on (for a family, in
// the order of its domain), naming that member's constraint id and the
// decision variables (and for SOS1 the big-M constraints) evaluated for it.
//
// A hint is advice to a solver, so a member whose variable terms are not
// each exactly one decision variable, or that names a variable twice, is
// left out (with a debug record) and the others are kept. Two hints can
// give the same record (one constraint, two forms of its sum): each
// distinct record is kept once, at its first occurrence. A hint whose
// trees are deeper than 10,000 levels is left out with a warning.
#pragma once

#include <vector>

#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "support/result.h"
#include "zelqa/instance.h"

namespace corvane::compiler {
class Compiler;
}

namespace corvane::detection {

// Any other failure ends the mapping, with the frame "evaluating detected
// `{}` constraint hint" of the hint that failed; no hint is kept.
Result<zelqa::ConstraintHints, compiler::CompileError> map_constraint_hints(const compiler::Compiler& compiler,
                                                                            std::vector<ConstraintHint> hints);

}  // namespace corvane::detection
