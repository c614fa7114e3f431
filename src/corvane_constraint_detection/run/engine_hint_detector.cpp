// The engine's detector: detect_constraint_hints, then the mapping of the
// rows it read back onto the instance.
#include "corvane_constraint_detection/run/engine_hint_detector.h"

#include <vector>

#include "corvane_constraint_detection/mapping/map_constraint_hints.h"
#include "corvane_constraint_detection/run/decoded_hints.h"
#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/vocabulary/detected_hints.h"

namespace corvane::detection {
namespace {

class EngineHintDetector final : public compiler::HintDetector {
 public:
  Result<zelqa::ConstraintHints, compiler::CompileError> detect(
      const compiler::Compiler& compiler, const ast::Located<model::Problem>& problem,
      const DetectionSettings& settings) const override {
    // The run's leftovers are freed and its instance restored on the pool
    // while its hints are mapped; the scope waits for them on the way out.
    sarvik::TaskScope beside;
    // Only the hints are wanted here, so rows are read without their
    // terms where the chosen rows give the hints directly.
    auto detected = detect_constraint_hints(problem, settings, nullptr, &beside, RowTerms::Dropped);
    if (!detected.ok()) return err(to_compile_error(std::move(detected).error()));
    std::vector<ConstraintHint> hints = decoded_hints(std::move(detected).value());
    const std::size_t count = hints.size();
    auto mapped = map_constraint_hints(compiler, std::move(hints));
    if (!mapped.ok()) {
      compiler::CompileError e = std::move(mapped).error();
      e.push(compiler::compiler_frame::EvalConstraintHints{count, ast::SrcSpan()});
      return err(std::move(e));
    }
    return std::move(mapped).value();
  }
};

}  // namespace

const compiler::HintDetector& engine_hint_detector() {
  static const EngineHintDetector detector;
  return detector;
}

}  // namespace corvane::detection
