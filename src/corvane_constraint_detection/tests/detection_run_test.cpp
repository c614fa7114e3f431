// The detection run: the schedule's exact text, the merging of reports,
// engine failures, the report file, and whole runs under each setting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/run/detection_hooks.h"
#include "corvane_constraint_detection/run/detection_schedule.h"
#include "corvane_constraint_detection/tests/detection_run_fixtures.h"
#include "corvane_sarvik/term/universe.h"
#include "sarvik-experimental/extended_egraph.h"

namespace corvane::detection {
namespace detection_run_test {

using sarvik_conversion::BackOffSettings;

// Joins the flattened items of a spec into a single run-schedule command, so the tests can compare
// exact text. The items keep the order in which flatten() gives them, which matters because a
// scheduler has to be named before an item uses it.
std::string run_schedule_text(const sarvik_conversion::ScheduleSpec& spec) {
  std::string out = "(run-schedule";
  for (const sarvik_conversion::ScheduleSpec& item : spec.flatten()) out += " " + item.to_expr().to_string();
  return out + ")";
}

// One pass of the loop, shared by the bounded and the unbounded schedule. Five rule sets are
// saturated, then the algebraic rules run once under the scheduler bo and the detection predicates
// run once. The name bo is bound by the let-scheduler item in the text before the loop, so this
// string is not a complete schedule alone.
const std::string kBody =
    "(seq (saturate (run universe_rules)) (saturate (run MODEL_ANALYSIS)) (saturate (run propagation)) "
    "(saturate (run CONSTRAINT_PROPAGATION)) (saturate (run CONSTANT_FOLDING)) (run-with bo BASIC_ALGEBRAIC_RULES) "
    "(run DETECTION_PREDICATES))";

TEST(DetectionSchedule, TheCommandTheEngineReceives) {
  // The part that runs once, ahead of the loop. SHAPE_COMPUTATION appears only here, while
  // universe_rules and MODEL_ANALYSIS are saturated again in each pass.
  const std::string head =
      "(run-schedule (let-scheduler bo (back-off :match-limit 500 :ban-length 2)) (saturate (run universe_rules)) "
      "(saturate (run MODEL_ANALYSIS)) (saturate (run SHAPE_COMPUTATION)) ";
  // A pass count becomes a repeat around the body, and an absent count becomes a saturate around
  // the same body.
  EXPECT_EQ(run_schedule_text(detection_schedule(BackOffSettings{500, 2}, 5)), head + "(repeat 5 " + kBody + "))");
  EXPECT_EQ(run_schedule_text(detection_schedule(BackOffSettings{500, 2}, std::nullopt)),
            head + "(saturate " + kBody + "))");
  // Zero is a real bound and not "no limit": it gives repeat 0, with the leading saturations still
  // in place. The values 7 and 3 show that the match limit and ban length come from the settings
  // passed in.
  EXPECT_EQ(run_schedule_text(detection_schedule(BackOffSettings{7, 3}, 0)),
            "(run-schedule (let-scheduler bo (back-off :match-limit 7 :ban-length 3)) (saturate (run universe_rules)) "
            "(saturate (run MODEL_ANALYSIS)) (saturate (run SHAPE_COMPUTATION)) (repeat 0 " +
                kBody + "))");
}

TEST(DetectionSchedule, ReportsAndEngineErrors) {
  sarvik::report::RunReport report;
  std::vector<sarvik::CommandOutput> outputs;
  // An output that is not a schedule run adds nothing to the merged report.
  outputs.emplace_back(sarvik::CommandOutput::PrintFunctionSize{3});
  merge_run_reports(report, outputs);
  EXPECT_TRUE(report.iterations.empty());
  EXPECT_FALSE(report.updated);

  sarvik::report::RunReport updated;
  updated.updated = true;
  updated.num_matches_per_rule["r"] = 2;
  // The same report is added twice to show that counts are summed and not overwritten: 2 + 2 gives
  // 4 for rule "r". The function-size output is still first in the list, so the merge also has to
  // step over it.
  outputs.emplace_back(sarvik::CommandOutput::RunSchedule{updated});
  outputs.emplace_back(sarvik::CommandOutput::RunSchedule{updated});
  merge_run_reports(report, outputs);
  EXPECT_TRUE(report.updated);
  EXPECT_EQ(report.num_matches_per_rule.at("r"), 4u);

  // The wrapped error has no frames, and its message is a fixed sentence, a blank line and then
  // the engine error's own to_string() text.
  const ConstraintDetectionFailure failure =
      wrap_engine_error(sarvik::Error(sarvik::Error::BackendError{"the engine's text"}));
  EXPECT_TRUE(failure.call_stack.frames.empty());
  EXPECT_EQ(failure.error.code().text(), "E-IE0005");
  EXPECT_EQ(failure.error.message(), "Internal error: the e-graph engine failed during constraint detection.\n\n" +
                                         sarvik::Error(sarvik::Error::BackendError{"the engine's text"}).to_string());
}

// The result of from_config is dereferenced unchecked, so callers must pass a configuration that
// it accepts.
DetectionSettings settings_of(ConstraintDetectionConfig config) {
  return *DetectionSettings::from_config(std::move(config));
}

// The sample's x[0] + x[1] <= 1 is the one hint: an SOS1 one, found by
// the fourth pass; x[2] + y == 1 has a continuous y.
TEST(DetectionRun, EveryConfigurationRuns) {
  const ast::Located<model::Problem> problem(detection_fixtures::sample_problem());
  const ast::Located<model::Problem> empty(model::Problem::create("e", model::ProblemSense::Minimize, std::nullopt));
  using Config = ConstraintDetectionConfig;
  struct Case {
    Config config;
    std::size_t rows;
  };
  // The first number bounds the passes. With Sos1 requested, 3 passes give no row and 4 give one,
  // which pins the pass that finds the hint. An empty set of hint kinds gives no rows even without
  // a pass bound, and asking for OneHot alone does not report the SOS1 hint although 5 passes
  // would reach it.
  for (const Case& c : std::vector<Case>{{Config::default_settings(), 1},
                                         {Config::constructor_defaults(), 1},
                                         {Config{std::nullopt, std::nullopt, {}, 500, 2, false}, 0},
                                         {Config{0, 0, {compiler::ConstraintHintName::Sos1}, 7, 3, false}, 0},
                                         {Config{3, std::nullopt, {compiler::ConstraintHintName::Sos1}, 500, 2, false}, 0},
                                         {Config{4, std::nullopt, {compiler::ConstraintHintName::Sos1}, 500, 2, false}, 1},
                                         {Config{5, std::nullopt, {compiler::ConstraintHintName::OneHot}, 500, 2, false}, 0}}) {
    auto rows = detect_constraint_hints(problem, settings_of(c.config));
    ASSERT_TRUE(rows.ok()) << rows.error().error.message();
    EXPECT_EQ(rows.value().row_count(), c.rows);
    // A problem without variables or constraints must succeed with zero rows under each
    // configuration, not fail.
    auto none = detect_constraint_hints(empty, settings_of(c.config));
    ASSERT_TRUE(none.ok()) << none.error().error.message();
    EXPECT_EQ(none.value().row_count(), 0u);
  }
}

TEST(DetectionRun, TheReportFile) {
  // The process id keeps test processes that run at the same time from sharing a file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("detection_report_" + std::to_string(::getpid()) + ".json");
  {
    // The inner block closes the stream, so the old text is on disk before the run writes its
    // report.
    std::ofstream stale(path);
    stale << "stale text that the report replaces";
  }
  DetectionSettings settings = settings_of(ConstraintDetectionConfig::default_settings());
  settings.report_path = path.string();
  const ast::Located<model::Problem> problem(detection_fixtures::sample_problem());
  ASSERT_TRUE(detect_constraint_hints(problem, settings).ok());
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::filesystem::remove(path);
  EXPECT_TRUE(text.str().starts_with("{\n  \"")) << text.str().substr(0, 80);
  EXPECT_EQ(text.str().find("stale"), std::string::npos);

  // The parent directory is expected not to exist, so the report cannot be opened. That must come
  // back as an error value with the same code as an engine failure, naming the path and the
  // system's reason.
  settings.report_path = (std::filesystem::temp_directory_path() / "no_such_directory" / "r.json").string();
  auto refused = detect_constraint_hints(problem, settings);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().error.code().text(), "E-IE0005");
  EXPECT_NE(refused.error().error.message().find("cannot write the detection report to `" + *settings.report_path +
                                                 "`: No such file or directory"),
            std::string::npos);
}

// The match counts of a run's report file: the part of its JSON that does
// not hold times.
std::string match_counts_of_run(const ast::Located<model::Problem>& problem, ConstraintDetectionConfig config) {
  // Runs detection with a report file and returns only the match counts as text, so that two runs
  // can be compared without their timings. Failures are returned as text too, which makes a
  // mismatch show its cause.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("detection_matches_" + std::to_string(::getpid()) + ".json");
  DetectionSettings settings = settings_of(std::move(config));
  settings.report_path = path.string();
  auto rows = detect_constraint_hints(problem, settings);
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  // Removed before the result is checked, so a failed run leaves no file behind either.
  std::filesystem::remove(path);
  if (!rows.ok()) return "failed: " + rows.error().error.message();
  const std::string json = text.str();
  const std::size_t start = json.find("\"num_matches_per_rule\"");
  if (start == std::string::npos) return "no match counts in " + json;
  // Cuts from the key up to, but not including, the first closing brace. This relies on the counts
  // being a flat object: {"r": 2} is kept as {"r": 2 without its end.
  return json.substr(start, json.find('}', start) - start);
}

// Runs start from a kept declared instance: whatever an earlier run of
// another problem, another schedule, a failure or a bounded saturation
// left in it must not show in a later run.
TEST(DetectionRun, EveryRunCountsTheMatchesOfAFirstRun) {
  const ast::Located<model::Problem> sample(detection_fixtures::sample_problem());
  const ast::Located<model::Problem> other(detection_fixtures::other_problem());
  using Config = ConstraintDetectionConfig;
  const Config saturating{std::nullopt, std::nullopt, {}, 500, 2, false};
  const std::string first = match_counts_of_run(sample, Config::default_settings());
  // Needed because two runs failing with the same message would also compare equal below.
  ASSERT_NE(first.find("\"num_matches_per_rule\""), std::string::npos) << first;
  const std::string first_other = match_counts_of_run(other, Config::constructor_defaults());
  // If both problems gave the same counts, the later comparisons could not reveal state carried
  // over from one to the other.
  EXPECT_NE(first_other, first);
  const std::string first_saturating = match_counts_of_run(sample, saturating);
  // Makes a run fail partway, so the next one starts after a failure. The fault is cleared first,
  // since that next run has to succeed.
  set_detection_fault_for_testing(DetectionFault{"print", "said no"});
  EXPECT_FALSE(detect_constraint_hints(sample, settings_of(Config::default_settings())).ok());
  set_detection_fault_for_testing(std::nullopt);
  EXPECT_EQ(match_counts_of_run(sample, Config::default_settings()), first);
  EXPECT_EQ(match_counts_of_run(other, Config::constructor_defaults()), first_other);
  EXPECT_EQ(match_counts_of_run(sample, saturating), first_saturating);
  EXPECT_EQ(match_counts_of_run(sample, Config::default_settings()), first);
}

// Listing the hints gives what the print command gives, whether or not it
// could skip the command's extraction.
TEST(DetectionRun, ListingTheHintsGivesThePrintCommandsOutput) {
  const std::string one_hot = "(hint_detected (OneHot (set-of (MkConstraintSource \"a\" (Single))) (VarsSet \"x\")))";
  const std::string sos1 =
      "(hint_detected (Sos1 (set-of (MkConstraintSource \"b\" (Single))) (ConstrsEmpty) (VarsSet \"y\")))";
  struct Case {
    std::string rows;
    std::optional<std::uint64_t> max_hints;
    std::size_t listed;
  };
  // The expected count is the smaller of the rows present and the limit, with no limit meaning all
  // rows: two rows with limit 1 list one, and an empty relation with limit 3 lists none.
  for (const Case& c : std::vector<Case>{{"", std::nullopt, 0},
                                        {"", 0, 0},
                                        {"", 3, 0},
                                        {one_hot, std::nullopt, 1},
                                        {one_hot, 0, 0},
                                        {one_hot + sos1, 1, 1},
                                        {one_hot + sos1, std::nullopt, 2}}) {
    SCOPED_TRACE(c.rows + " / " + (c.max_hints ? std::to_string(*c.max_hints) : "all"));
    // A new engine for each case, so rows inserted by an earlier case cannot be counted.
    sarvik::EGraph egraph = sarvik::experimental::new_experimental();
    ASSERT_TRUE(sarvik_conversion::declare_analysis_universe(egraph).ok());
    // The universe has to be declared first, because the relation and its rows use the
    // ConstraintHint sort.
    ASSERT_TRUE(egraph.parse_and_run_program(std::nullopt, "(relation hint_detected (ConstraintHint))" + c.rows).ok());
    std::vector<sarvik::Command> print;
    print.push_back(sarvik::Command(sarvik::Command::PrintFunction{sarvik::Span(), "hint_detected", c.max_hints,
                                                                   std::nullopt, sarvik::PrintFunctionMode::Default}));
    auto printed = egraph.run_program(std::move(print));
    auto listed = list_detected_hints(egraph, c.max_hints);
    ASSERT_TRUE(printed.ok() && listed.ok());
    // There is one output however many rows it holds, even for an empty relation.
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].debug_string(), printed.value()[0].debug_string());
    EXPECT_EQ(listed.value()[0].to_string(), printed.value()[0].to_string());
    // Comes last because it moves the listed outputs away.
    EXPECT_EQ(DetectedHintRows(std::move(listed).value()).row_count(), c.listed);
  }
}

TEST(DetectionRun, FaultsEndTheRunAtTheirStep) {
  const ast::Located<model::Problem> problem(detection_fixtures::sample_problem());
  const DetectionSettings settings = settings_of(ConstraintDetectionConfig::default_settings());
  struct Case {
    std::string step;
    std::vector<std::string> frames;
  };
  // Only registering a constraint adds a frame. The fault stops the run at "c", the first
  // constraint of the sample, so "d" never appears.
  for (const Case& c : std::vector<Case>{{"declarations", {}},
                                        {"model_analysis", {}},
                                        {"register_constraint", {"c"}},
                                        {"type_facts", {}},
                                        {"schedule", {}},
                                        {"print", {}}}) {
    SCOPED_TRACE(c.step);
    set_detection_fault_for_testing(DetectionFault{c.step, "said no"});
    auto failed = detect_constraint_hints(problem, settings);
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and the
    // fault would then reach later tests.
    set_detection_fault_for_testing(std::nullopt);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().error.code().text(), "E-IE0005");
    EXPECT_EQ(failed.error().error.message(),
              "Internal error: the e-graph engine failed during constraint detection.\n\nsaid no");
    std::vector<std::string> frames;
    for (const auto& f : failed.error().call_stack.frames) {
      // std::get throws if a frame is of another kind, so this also checks the frame's type.
      frames.push_back(std::get<compiler::detection_frame::RegisterConstraint>(f).name);
    }
    EXPECT_EQ(frames, c.frames);
  }
  // After a failure at each step, the same problem and settings must still run normally.
  EXPECT_TRUE(detect_constraint_hints(problem, settings).ok());
}

}  // namespace detection_run_test
}  // namespace corvane::detection
