// Schedule descriptions in the engine's schedule syntax, their flattening
// into top-level steps, the one run-schedule command they run as, and the
// plain engine schedules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane_sarvik/schedule_spec.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/tests/program_text.h"

namespace corvane::sarvik_conversion {
namespace schedule_spec_test {

using S = ScheduleSpec;

// Checks schedule descriptions from their printed form up to their effect on a running engine. The
// first tests compare texts: a description converts to an expression, flattens into steps, and
// reaches the engine as arguments of run-schedule, which a recording command captures. The later
// ones run real schedules and look at row counts and run reports, the parameterised ones at two
// thread counts. The nested example is shared between the flattening, recording and empty-rule-set
// tests, so changing it changes the expectations of all three.
TEST(ScheduleSpec, ConvertsToTheEngineScheduleSyntax) {
  struct Case {
    ScheduleSpec spec;
    const char* text;
  };
  // Texts are compared exactly, including the space left before the closing bracket when there are
  // no options or members. A count of 0 stays a repeat; only an absent count turns into saturate.
  const Case cases[] = {
      {S::let_scheduler({500, std::nullopt}, "bo"), "(let-scheduler bo (back-off :match-limit 500))"},
      {S::let_scheduler({std::nullopt, 3}, "bo"), "(let-scheduler bo (back-off :ban-length 3))"},
      {S::let_scheduler({2, 1}, "bo"), "(let-scheduler bo (back-off :match-limit 2 :ban-length 1))"},
      {S::let_scheduler({}, "bo"), "(let-scheduler bo (back-off ))"},
      {S::run("R", sarvik::Fact::eq(sarvik::Span(), sarvik::prelude::var("x"), sarvik::prelude::var("y"))),
       "(run R :until (= x y))"},
      {S::run("R", sarvik::Fact::fact(sarvik::prelude::call("S", {sarvik::prelude::int_lit(1)}))),
       "(run R :until (S 1))"},
      {S::run_with("bo", "R"), "(run-with bo R)"},
      {S::run_with("bo", "R", sarvik::Fact::fact(sarvik::prelude::var("done"))), "(run-with bo R :until done)"},
      {S::seq({}), "(seq )"},
      {S::repeat_or_saturate(0, S::run("R")), "(repeat 0 (run R))"},
      {S::repeat_or_saturate(4, S::seq({S::run("A"), S::run("B")})), "(repeat 4 (seq (run A) (run B)))"},
      {S::repeat_or_saturate(std::nullopt, S::run("R")), "(saturate (run R))"},
      // A count past the signed range keeps running rather than reading back negative.
      {S::repeat(S::run("R"), UINT64_MAX), "(repeat 9223372036854775807 (run R))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.spec.to_expr().to_string(), c.text);
    // Converting reads the description: a second conversion is equal.
    EXPECT_EQ(c.spec.to_expr(), c.spec.to_expr()) << c.text;
  }
}

// [[A, B], saturate [C, D], [], E]
ScheduleSpec nested_example() {
  // Four members that flatten to four steps by different routes: the inner seq gives two, the
  // saturate stays whole as one, the empty seq gives none and E gives one.
  return S::seq({S::seq({S::run("A"), S::run("B")}), S::saturate(S::seq({S::run("C"), S::run("D")})), S::seq({}),
                 S::run("E")});
}

std::vector<std::string> texts(const std::vector<ScheduleSpec>& steps) {
  std::vector<std::string> out;
  for (const ScheduleSpec& step : steps) out.push_back(step.to_expr().to_string());
  return out;
}

TEST(ScheduleSpec, FlattenDissolvesSeqChainsOnly) {
  const ScheduleSpec spec = nested_example();
  EXPECT_EQ(texts(spec.flatten()),
            (std::vector<std::string>{"(run A)", "(run B)", "(saturate (seq (run C) (run D)))", "(run E)"}));
  // A description that is not a seq flattens to itself as the single step.
  EXPECT_EQ(texts(S::run("A").flatten()), std::vector<std::string>{"(run A)"});
  // Empty seqs vanish at every level, so no step is left.
  EXPECT_TRUE(S::seq({S::seq({}), S::seq({})}).flatten().empty());
  // The description itself is untouched.
  EXPECT_EQ(spec.to_expr().to_string(), "(seq (seq (run A) (run B)) (saturate (seq (run C) (run D))) (seq ) (run E))");
}

// Stands in for the extension's run-schedule: records the argument texts.
class RecordingRunSchedule final : public sarvik::UserCommand {
 public:
  // Keeps a reference, not a copy: the vector must live as long as the command may still be run.
  explicit RecordingRunSchedule(std::vector<std::string>& seen) : seen_(seen) {}
  sarvik::EngineResult<std::optional<sarvik::CommandOutput>> update(sarvik::EGraph&,
                                                                    const std::vector<sarvik::Expr>& args) override {
    for (const sarvik::Expr& arg : args) seen_.push_back(arg.to_string());
    // Success with no output, which differs from an error result.
    return std::optional<sarvik::CommandOutput>();
  }

 private:
  std::vector<std::string>& seen_;
};

TEST(ScheduleSpec, RunsAsOneRunScheduleCommandOfTheTopLevelSteps) {
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  std::vector<std::string> seen;
  // Registered before the run, so that run_detection_schedule reaches the recorder under the name
  // run-schedule.
  ASSERT_TRUE(egraph.add_command("run-schedule", std::make_shared<RecordingRunSchedule>(seen)).ok());
  auto result = run_detection_schedule(nested_example(), egraph);
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  // The outer seq does not show up as an argument; the command gets the flattened steps.
  EXPECT_EQ(seen, (std::vector<std::string>{"(run A)", "(run B)", "(saturate (seq (run C) (run D)))", "(run E)"}));
}

// At this depth a copy, conversion or destructor that recursed once per level would be likely to
// exhaust the call stack.
TEST(ScheduleSpec, CopiesAreDeepAndAMillionLevelsAreSafe) {
  constexpr std::size_t kDepth = 1'000'000;
  ScheduleSpec spec = S::run("R");
  for (std::size_t i = 0; i < kDepth; ++i) {
    // Alternates the two wrappers. The last index, 999,999, is odd, so the outermost level is a
    // seq.
    if (i % 2 == 0) {
      spec = S::saturate(std::move(spec));
      continue;
    }
    // Not a braced list, whose elements would be copied.
    std::vector<ScheduleSpec> members;
    // Moving keeps each step cheap. Copying the tree at each of the 500,000 seq levels would make
    // the work grow with the square of the depth.
    members.push_back(std::move(spec));
    spec = S::seq(std::move(members));
  }
  ScheduleSpec copy = spec;
  // Drops the original tree before the copy is read, so a copy that shared its nodes would show up
  // here.
  spec = S::run("other");
  // (run R) itself is two levels.
  EXPECT_EQ(copy.to_expr().depth(), kDepth + 2);
  // The outermost seq dissolves, and the saturate inside it is the one step that remains.
  EXPECT_EQ(copy.flatten().size(), 1u);
}

TEST(EngineSchedules, BuildersAndTheMembershipSchedule) {
  EXPECT_EQ(membership_schedule(false).to_string(), "(saturate (seq (run typing_rules) (run membership_rules)))");
  // The approximate rules go between the typing and the membership rules.
  EXPECT_EQ(membership_schedule(true).to_string(),
            "(saturate (seq (run typing_rules) (run approx_typing_rules) (run membership_rules)))");
  EXPECT_EQ(schedule_seq({}).to_string(), "(seq )");
  std::vector<sarvik::Schedule> runs;
  runs.push_back(schedule_run("a"));
  runs.push_back(schedule_saturate(schedule_run("b")));
  const sarvik::Schedule seq = schedule_seq(std::move(runs));
  EXPECT_EQ(seq.to_string(), "(seq (run a) (saturate (run b)))");
  const sarvik::Span::CodeRecord* code = seq.span().code_record();
  ASSERT_NE(code, nullptr);
  // The span names the source of the builder, not of this caller. Only the end of the path is
  // searched for, as the leading directories depend on the build.
  EXPECT_NE(code->file.find("corvane_sarvik/schedule_spec.cpp"), std::string::npos) << code->file;
}

TEST(EngineSchedules, RunOnTheEngine) {
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  // The two rules feed each other: R(1) gives S(1), which gives R(2), then S(2) and R(3), then
  // S(3). There 3 < 3 fails and nothing new appears, so R ends with 3 rows.
  auto setup = egraph.parse_and_run_program(
      std::nullopt,
      "(relation R (i64)) (relation S (i64)) (R 1) (ruleset typing_rules) (ruleset membership_rules)"
      "(rule ((R x)) ((S x)) :ruleset typing_rules)"
      "(rule ((S x) (< x 3)) ((R (+ x 1))) :ruleset membership_rules)");
  ASSERT_TRUE(setup.ok()) << setup.error().to_string();
  std::vector<sarvik::Command> program;
  program.push_back(sarvik::Command::RunSchedule{
      membership_schedule(false)});
  auto ran = egraph.run_program(std::move(program));
  ASSERT_TRUE(ran.ok()) << ran.error().to_string();
  auto size = egraph.parse_and_run_program(std::nullopt, "(print-size R)");
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size.value().at(0).to_string(), "3\n");
}

// Through the extension's own run-schedule: a detection schedule with a
// back-off scheduler reports what the same schedule written as engine
// text reports, and a saturation of rule sets with no rules stops at once.
class DetectionScheduleRun : public ::testing::TestWithParam<std::size_t> {
 protected:
  // A fixture member, so the thread count is in place before the test body creates its engines.
  sarvik::ScopedThreadCount threads_{GetParam()};
};

// Three R rows give the rule three matches, one more than the match limit of 2 used below. The
// rule's name is its key in the reported match counts.
constexpr const char* kCopyProgram =
    "(relation R (i64)) (relation S (i64)) (ruleset r) "
    "(rule ((R x)) ((S x)) :ruleset r :name \"copy\") (R 1) (R 2) (R 3)";

// Returns a reference into outputs, so the caller has to keep the result it came from alive while
// reading the report.
const sarvik::report::RunReport& only_report(const std::vector<sarvik::CommandOutput>& outputs) {
  EXPECT_EQ(outputs.size(), 1u);
  const auto* run = outputs.at(0).get_if<sarvik::CommandOutput::RunSchedule>();
  EXPECT_NE(run, nullptr);
  return run->report;
}

TEST_P(DetectionScheduleRun, BackOffScheduleReportsAsItsEngineText) {
  sarvik::EGraph written = sarvik::experimental::new_experimental();
  ASSERT_EQ(sarvik::program_text::run(written, kCopyProgram), "");
  auto by_text = written.parse_and_run_program(
      std::nullopt,
      "(run-schedule (let-scheduler bo (back-off :match-limit 2 :ban-length 1)) (saturate (run-with bo r)))");
  ASSERT_TRUE(by_text.ok()) << by_text.error().to_string();

  // A second engine with the same program: in the first one S is already filled, and a rerun would
  // report differently.
  sarvik::EGraph described = sarvik::experimental::new_experimental();
  ASSERT_EQ(sarvik::program_text::run(described, kCopyProgram), "");
  // Flattening turns the seq into the same two arguments as the text above. The scheduler comes
  // first because run-with refers to it by name.
  auto by_spec = run_detection_schedule(S::seq({S::let_scheduler({2, 1}, "bo"), S::saturate(S::run_with("bo", "r"))}),
                                        described);
  ASSERT_TRUE(by_spec.ok()) << by_spec.error().to_string();

  const sarvik::report::RunReport& expected = only_report(by_text.value());
  const sarvik::report::RunReport& actual = only_report(by_spec.value());
  EXPECT_EQ(actual.iterations.size(), expected.iterations.size());
  EXPECT_EQ(actual.updated, expected.updated);
  EXPECT_EQ(actual.num_matches_per_rule, expected.num_matches_per_rule);
  // All three rows arrive in the end, although the limit is below the number of matches.
  EXPECT_EQ(sarvik::program_text::run(described, "(print-size S)"), "3\n");
}

TEST_P(DetectionScheduleRun, EmptyRuleSetsSaturateWithoutUpdating) {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  // Declares each name nested_example uses, with no rules, so there is nothing to match.
  ASSERT_EQ(sarvik::program_text::run(egraph, "(ruleset A) (ruleset B) (ruleset C) (ruleset D) (ruleset E)"), "");
  // A, B and E run once each; the saturation's one pass updates nothing
  // and is left out.
  auto result = run_detection_schedule(nested_example(), egraph);
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  const sarvik::report::RunReport& report = only_report(result.value());
  EXPECT_EQ(report.iterations.size(), 3u);
  EXPECT_FALSE(report.updated);
}

INSTANTIATE_TEST_SUITE_P(Threads, DetectionScheduleRun, ::testing::Values(1, 15));

}  // namespace schedule_spec_test
}  // namespace corvane::sarvik_conversion
