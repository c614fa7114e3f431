// The search for constraint hints in a problem: one-hot groups (exactly one
// of a set of binaries is 1) and SOS1 structures among its constraints.
// The engine that finds them is not part of the system yet; until it is,
// the search finds nothing.
#pragma once

#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_constraint_detection/detection_settings.h"
#include "corvane_model/problem.h"
#include "corvane_typing/call_stack.h"
#include "corvane_zelqa_compiler/errors/compiler_frame.h"
#include "corvane_zelqa_compiler/errors/constraint_detection_error.h"
#include "support/result.h"

namespace corvane::detection {

// One detected hint. What a hint records of its source constraints and
// variables comes with the engine that detects it.
struct ConstraintHint {
  ConstraintHintName kind = ConstraintHintName::OneHot;
};

// A failure of detection with the frames it added, innermost first.
using ConstraintDetectionFailure =
    typing::WithCallStack<compiler::ConstraintDetectionError, compiler::ConstraintDetectionCallstackItem>;

// The hints of the kinds `settings` asks for, in detection order, at most
// `max_hints` of them. Today always the empty list: no hint, no warning,
// no failure.
Result<std::vector<ConstraintHint>, ConstraintDetectionFailure> detect_constraint_hints(
    const ast::Located<model::Problem>& problem, const DetectionSettings& settings);

}  // namespace corvane::detection
