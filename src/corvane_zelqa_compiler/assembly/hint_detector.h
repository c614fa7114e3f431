// HintDetector: how problem compilation reaches constraint detection. The
// compiler's library cannot link the detection library (which builds on
// it), so compilation is handed a detector: the operation that runs
// detection on the located problem and maps the hints it finds onto the
// compiled instance. The Python entry points pass the engine's detector;
// the compiler's own tests pass no_hint_detector(). There is no
// process-wide default on purpose: a detector forgotten at start-up would
// drop every hint without a word.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_model/problem.h"
#include "corvane_zelqa_compiler/assembly/detection_settings.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "support/result.h"
#include "zelqa/instance.h"

namespace corvane::compiler {

class Compiler;

class HintDetector {
 public:
  virtual ~HintDetector() = default;

  // The hints of `problem` under `settings`, mapped onto the constraints
  // and variables `compiler` registered while compiling it. A failure is
  // the compile error with its frames: detection's own as they came, a
  // mapping failure with EvalConstraintHints on top. EvalProblem is the
  // caller's to add.
  virtual Result<zelqa::ConstraintHints, CompileError> detect(const Compiler& compiler,
                                                               const ast::Located<model::Problem>& problem,
                                                               const detection::DetectionSettings& settings) const = 0;
};

// Present, empty hints for every problem, without running anything.
const HintDetector& no_hint_detector();

}  // namespace corvane::compiler
