// The detector problem compilation is handed from Python: the detection
// run on the engine, then the mapping of its hints onto the compiled
// instance.
#pragma once

#include "corvane_zelqa_compiler/assembly/hint_detector.h"

namespace corvane::detection {

const compiler::HintDetector& engine_hint_detector();

}  // namespace corvane::detection
