// The search for constraint hints, which finds none until the engine lands.
#include "corvane_constraint_detection/detect_constraint_hints.h"

namespace corvane::detection {

Result<std::vector<ConstraintHint>, ConstraintDetectionFailure> detect_constraint_hints(
    const ast::Located<model::Problem>&, const DetectionSettings&) {
  return std::vector<ConstraintHint>{};
}

}  // namespace corvane::detection
