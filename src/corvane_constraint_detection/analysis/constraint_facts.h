// Constraint facts: every constraint's comparison term enters the run's
// engine instance with the constraint it stands for, through the function
// `constraint_sources` (Expr -> ConstraintSources, merged by set union, so
// equal comparisons of several constraints collect all their sources). A
// single constraint's term gets (MkConstraintSource NAME (Single)); a
// family's generic comparison term, under fresh variables for its
// parameter, gets (MkConstraintSource NAME (Family D X)), D its domain and
// X the parameter's expression form.
#pragma once

#include <cstddef>
#include <vector>

#include "corvane_constraint_detection/analysis/model_analysis.h"
#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_model/constraint.h"

namespace corvane::detection {

// Whether the constraint's expressions are all within kMaxDetectionDepth.
bool within_detection_depth(const model::Constraint& constraint);

// Adds the source fact of `constraint` to the run's facts, or fails with
// the frame RegisterConstraint of the constraint on top. `index` is the
// constraint's position in the run's visiting order; `env` a copy of the
// run's base environment.
Result<Unit, ConstraintDetectionFailure> register_constraint(sarvik::EGraph& egraph,
                                                             const ast::Located<model::Constraint>& constraint,
                                                             std::size_t index, sarvik_ast::ConversionEnv env,
                                                             ARecord& record, AFacts& facts);

}  // namespace corvane::detection
