// The detection schedule and the run's report.
#include "corvane_constraint_detection/run/detection_schedule.h"

#include <string>
#include <utility>

namespace corvane::detection {

using sarvik_conversion::ScheduleSpec;

namespace {

// Repeats one rule set by itself until it has nothing more to add, before the next step of the
// sequence starts.
ScheduleSpec saturate_run(std::string ruleset) { return ScheduleSpec::saturate(ScheduleSpec::run(std::move(ruleset))); }

}  // namespace

// Built from the inside out: the loop's body, then the analysis that leads into it, then the
// scheduler around both. Shape computation stands only before the loop, while universe_rules and
// MODEL_ANALYSIS run again in each pass and so reach terms that earlier passes added.
ScheduleSpec detection_schedule(const sarvik_conversion::BackOffSettings& back_off,
                                std::optional<std::uint64_t> max_iter) {
  std::vector<ScheduleSpec> body;
  body.push_back(saturate_run("universe_rules"));
  body.push_back(saturate_run("MODEL_ANALYSIS"));
  body.push_back(saturate_run("propagation"));
  body.push_back(saturate_run("CONSTRAINT_PROPAGATION"));
  body.push_back(saturate_run("CONSTANT_FOLDING"));
  // "bo" must be the name bound by let_scheduler below. This step is not saturated, since these
  // rules can keep adding terms.
  body.push_back(ScheduleSpec::run_with("bo", kBackOffRuleset));
  // Comes last so that the predicates match on what the same pass has just derived.
  body.push_back(ScheduleSpec::run("DETECTION_PREDICATES"));

  std::vector<ScheduleSpec> analysis;
  analysis.push_back(saturate_run("universe_rules"));
  analysis.push_back(saturate_run("MODEL_ANALYSIS"));
  analysis.push_back(saturate_run("SHAPE_COMPUTATION"));
  analysis.push_back(ScheduleSpec::repeat_or_saturate(max_iter, ScheduleSpec::seq(std::move(body))));

  std::vector<ScheduleSpec> all;
  // The binding precedes the sequence that uses it.
  all.push_back(ScheduleSpec::let_scheduler(back_off, "bo"));
  all.push_back(ScheduleSpec::seq(std::move(analysis)));
  return ScheduleSpec::seq(std::move(all));
}

// Adds to what the report already holds and never resets it, so several batches of outputs can be
// gathered into one report.
void merge_run_reports(sarvik::report::RunReport& report, const std::vector<sarvik::CommandOutput>& outputs) {
  for (const sarvik::CommandOutput& output : outputs) {
    if (const auto* run = output.get_if<sarvik::CommandOutput::RunSchedule>()) report.union_with(run->report);
  }
}

ConstraintDetectionFailure wrap_engine_error(const sarvik::Error& error) {
  return detection_failure(
      ConstraintDetectionError::sarvik(sarvik_conversion::SarvikConversionError::from_engine_error(error)));
}

}  // namespace corvane::detection
