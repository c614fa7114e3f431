// The engine's detector: detect_constraint_hints, then the mapping of the
// rows it read back onto the instance.
#include "corvane_constraint_detection/run/engine_hint_detector.h"

#include <vector>

#include "corvane_constraint_detection/run/decoded_hints.h"
#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/vocabulary/detected_hints.h"

namespace corvane::detection {
namespace {

// The decoded hints onto the compiled instance. No rule asserts a hint
// yet, so there is nothing to map: the instance gets present, empty hints.
zelqa::ConstraintHints map_constraint_hints(const std::vector<ConstraintHint>&) { return zelqa::ConstraintHints{}; }

class EngineHintDetector final : public compiler::HintDetector {
 public:
  Result<zelqa::ConstraintHints, compiler::CompileError> detect(
      const compiler::Compiler&, const ast::Located<model::Problem>& problem,
      const DetectionSettings& settings) const override {
    auto detected = detect_constraint_hints(problem, settings);
    if (!detected.ok()) return err(to_compile_error(std::move(detected).error()));
    return map_constraint_hints(decoded_hints(detected.value()));
  }
};

}  // namespace

const compiler::HintDetector& engine_hint_detector() {
  static const EngineHintDetector detector;
  return detector;
}

}  // namespace corvane::detection
