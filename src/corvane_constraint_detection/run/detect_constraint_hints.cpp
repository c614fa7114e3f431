// The detection run: no engine behind it yet, so it lists no rows.
#include "corvane_constraint_detection/run/detect_constraint_hints.h"

namespace corvane::detection {

Result<DetectedHintRows, ConstraintDetectionFailure> detect_constraint_hints(const ast::Located<model::Problem>&,
                                                                             const DetectionSettings&) {
  return DetectedHintRows{};
}

}  // namespace corvane::detection
