// Constraints grouped by name.
#include "corvane_model/constraints_by_name.h"

namespace corvane::model {

ConstraintMap collect_constraints_by_name(const Problem& problem) { return problem.constraint_map; }

}  // namespace corvane::model
