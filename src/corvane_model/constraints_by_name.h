// A copy of a problem's constraints grouped by name, for Python's
// `Problem.constraints`.
#pragma once

#include "corvane_model/problem.h"

namespace corvane::model {

// Every name with a copy of its constraints (registration order, spans
// kept), in ascending byte order of the names: a deterministic order, where
// Python promises none.
ConstraintMap collect_constraints_by_name(const Problem& problem);

}  // namespace corvane::model
