// The detected hints of a run: its `hint_detected` rows decoded.
#pragma once

#include <span>
#include <vector>

#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/vocabulary/detected_hints.h"

namespace corvane::detection {

// Every row that decodes, in row order. A row that does not is skipped
// with a debug log record: hints are advice to a solver, and a row no
// decoder accepts is a fault of the rules, not of the user's model.
// The decoded chunks' rows keep the decodings they came with.
std::vector<ConstraintHint> decoded_hints(const DetectedHintRows& rows);
// The same, the decoded chunks' hints moved out of `rows` rather than
// copied.
std::vector<ConstraintHint> decoded_hints(DetectedHintRows&& rows);

// Each term's decoding, in order, on a stack sized for the deepest: any
// thread, the terms' store read only.
std::vector<sarvik_conversion::ConversionResult<ConstraintHint>> decode_hint_terms(
    const sarvik::TermDag& termdag, std::span<const sarvik::TermId> terms);

}  // namespace corvane::detection
