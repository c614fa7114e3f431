// The detection schedule, the merging of the run's reports and the
// hand-over of an engine failure. One schedule serves every run:
//   (seq (let-scheduler bo (back-off :match-limit M :ban-length B))
//        (seq (saturate (run universe_rules)) (saturate (run MODEL_ANALYSIS))
//             (saturate (run SHAPE_COMPUTATION)) LOOP))
// where LOOP is (repeat max_iter BODY), or (saturate BODY) without
// max_iter, and BODY runs universe_rules, MODEL_ANALYSIS, "propagation",
// CONSTRAINT_PROPAGATION and CONSTANT_FOLDING to saturation, then
// BASIC_ALGEBRAIC_RULES once under bo and DETECTION_PREDICATES once.
// BOUND_ANALYSIS and "typing_rules" are declared on the instance but never
// scheduled.
#pragma once

#include <algorithm>

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_sarvik/schedule_spec.h"
#include "sarvik/driver/command_output.h"
#include "sarvik/driver/engine_error.h"
#include "sarvik/sarvik-reports/run_report.h"

namespace corvane::detection {

// The bound of a saturating detection loop (max_iter absent): it stops
// after this many passes of a saturating block, or once the instance's
// tables hold this many times the rows they held when the schedule began
// (and at least the floor), whichever comes first. Without it the
// algebraic rules, which keep adding terms on any model with a
// comparison, would never let the loop end; a fixed row count either
// stopped large problems before the passes a hint needs or let small ones
// grow past 4 GiB. The back-off scheduler keeps what a pass adds to a few
// thousand rows a rule, so the factor leaves room for many passes.
inline constexpr std::uint64_t kSaturationMaxPasses = 1000;
inline constexpr std::uint64_t kSaturationRowFactor = 16;
inline constexpr std::uint64_t kSaturationMinRows = 20'000;

// The row bound of a saturating loop over an instance of `rows` rows.
inline std::uint64_t saturation_max_rows(std::uint64_t rows) {
  return std::max(kSaturationMinRows, kSaturationRowFactor * rows);
}

// The one rule set the schedule runs under its scheduler.
inline constexpr const char* kBackOffRuleset = "BASIC_ALGEBRAIC_RULES";

sarvik_conversion::ScheduleSpec detection_schedule(const sarvik_conversion::BackOffSettings& back_off,
                                                   std::optional<std::uint64_t> max_iter);

// Adds the report of every schedule run among `outputs` to `report`, in
// order; other outputs leave it unchanged.
void merge_run_reports(sarvik::report::RunReport& report, const std::vector<sarvik::CommandOutput>& outputs);

// An engine failure as the run's failure: SarvikError with the engine's
// message, no frames.
ConstraintDetectionFailure wrap_engine_error(const sarvik::Error& error);

}  // namespace corvane::detection
