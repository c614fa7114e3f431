// The engine's detector: detect_constraint_hints, then the mapping of the
// rows it read back onto the instance.
#include "corvane_constraint_detection/run/engine_hint_detector.h"

#include <string>

#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "support/log.h"

namespace corvane::detection {
namespace {

// The hints of the rows onto the compiled instance. No row decodes into a
// hint yet (the hint vocabulary's decoders are still to come), so every
// row is skipped, as a row that does not decode always is, with a debug
// record; what remains is present, empty hints.
zelqa::ConstraintHints map_constraint_hints(const DetectedHintRows& rows) {
  for (const DetectedHintRows::Row& row : rows.rows()) {
    log_lazy(LogLevel::Debug, "corvane_constraint_detection", [&] {
      return "skipped a detected hint that does not decode: " + row.termdag->to_string(row.term);
    });
  }
  return zelqa::ConstraintHints{};
}

class EngineHintDetector final : public compiler::HintDetector {
 public:
  Result<zelqa::ConstraintHints, compiler::CompileError> detect(
      const compiler::Compiler&, const ast::Located<model::Problem>& problem,
      const DetectionSettings& settings) const override {
    auto detected = detect_constraint_hints(problem, settings);
    if (!detected.ok()) return err(to_compile_error(std::move(detected).error()));
    return map_constraint_hints(detected.value());
  }
};

}  // namespace

const compiler::HintDetector& engine_hint_detector() {
  static const EngineHintDetector detector;
  return detector;
}

}  // namespace corvane::detection
