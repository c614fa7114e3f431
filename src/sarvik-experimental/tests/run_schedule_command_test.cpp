// The scheduler-aware run-schedule: malformed forms, scheduler bindings
// and their scopes, until conditions, empty and negative repeats, and the
// back-off's exact counts and log records, and rules of one query sharing
// its run, at 1 and 15 threads.
#include "sarvik-experimental/run_schedule_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sarvik-experimental/back_off_scheduler.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/log.h"

namespace sarvik::experimental {
namespace run_schedule_command_test {

EGraph make_egraph() {
  EGraph egraph = EGraph::make_default();
  auto added = egraph.add_command("run-schedule", std::make_shared<RunScheduleCommand>());
  EXPECT_TRUE(added.ok());
  return egraph;
}

// The printed outputs, or "error: " and the error's display.
std::string run(EGraph& egraph, const std::string& program) {
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  if (!ran.ok()) return "error: " + ran.error().to_string();
  std::string out;
  for (const CommandOutput& output : ran.value()) output.fmt(out);
  return out;
}

// The report of the program's last run-schedule; a failure is reported.
report::RunReport last_report(EGraph& egraph, const std::string& program) {
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  if (!ran.ok()) {
    ADD_FAILURE() << program << ": " << ran.error().to_string();
    return {};
  }
  report::RunReport found;
  for (const CommandOutput& output : ran.value()) {
    if (const auto* r = output.get_if<CommandOutput::RunSchedule>()) found = r->report;
  }
  return found;
}

TEST(RunScheduleCommand, MalformedSchedulesAreRefused) {
  struct Case {
    const char* schedule;
    const char* message;
  };
  const Case cases[] = {
      {"(repeat 2.5 (run))", "Invalid schedule"},
      {"(repeat (run))", "Invalid schedule"},
      {"(run r extra)", "Invalid schedule"},
      {"(run r :until)", "Invalid schedule"},
      {"(run :until)", "Invalid schedule"},
      {"(run 3)", "Invalid schedule"},
      {"(bogus r)", "Invalid schedule"},
      {"3", "Invalid schedule"},
      // The seq's binding ended with the seq.
      {"(seq (let-scheduler s (back-off)) (run-with s r)) (run-with s r)", "Invalid schedule"},
      {"(run-with)", "Invalid schedule"},
      {"(run-with nope r)", "Invalid schedule"},
      {"(run-with (s) r)", "Invalid schedule"},
      {"(let-scheduler s (no-such-kind))", "Invalid schedule"},
      {"(let-scheduler s back-off)", "Invalid schedule"},
      {"(let-scheduler s)", "Invalid schedule"},
      // Any binding in scope, at any depth, blocks the name.
      {"(let-scheduler s (back-off)) (seq (repeat 1 (let-scheduler s (back-off))))", "Scheduler s already exists"},
      {"(let-scheduler s (back-off :match-limit x))", "Invalid tag value: x"},
      {"(run nope)", "No such ruleset: nope"},
  };
  for (const Case& c : cases) {
    EGraph egraph = make_egraph();
    ASSERT_EQ(run(egraph, "(ruleset r)"), "");
    const std::string out = run(egraph, std::string("(run-schedule ") + c.schedule + ")");
    EXPECT_TRUE(out.starts_with("error: ") && out.ends_with(c.message)) << c.schedule << ": " << out;
    // The e-graph stays usable.
    EXPECT_EQ(run(egraph, "(run-schedule (run r))"), "") << c.schedule;
  }
}

TEST(RunScheduleCommand, EmptyAndNonPositiveSchedulesRunNothing) {
  EGraph egraph = make_egraph();
  run(egraph, "(relation S (i64))\n(S 1)\n(rule ((S x) (< x 5)) ((S (+ x 1))))");
  for (const char* schedule : {"", "(repeat 0 (run))", "(repeat -3 (run))", "(seq)", "(saturate)",
                               "(repeat 1000000000000 )"}) {
    const auto report = last_report(egraph, std::string("(run-schedule ") + schedule + ")");
    EXPECT_TRUE(report.iterations.empty()) << schedule;
    EXPECT_FALSE(report.updated) << schedule;
  }
  EXPECT_EQ(run(egraph, "(print-size S)"), "1\n");
}

TEST(RunScheduleCommand, BindingsAtTopLevelReachLaterArguments) {
  EGraph egraph = make_egraph();
  run(egraph, "(relation R (i64))\n(relation S (i64))\n(ruleset r)\n(rule ((R x)) ((S x)) :ruleset r)\n(R 1)");
  const auto report = last_report(egraph, "(run-schedule (let-scheduler s (back-off)) (run-with s r))");
  EXPECT_EQ(report.iterations.size(), 2u);
  EXPECT_EQ(run(egraph, "(print-size S)"), "1\n");
  // A name bound in one command is free again in the next.
  EXPECT_EQ(run(egraph, "(run-schedule (let-scheduler s (back-off)) (run-with s r))"), "");
  // A bare rule-set name runs through the engine's own command.
  EXPECT_EQ(last_report(egraph, "(run-schedule r)").iterations.size(), 1u);
}

TEST(RunScheduleCommand, UntilSkipsTheStepWhileItsFactHolds) {
  EGraph egraph = make_egraph();
  run(egraph, "(relation S (i64))\n(function f (i64) i64 :no-merge)\n(set (f 1) 2)\n(S 1)\n"
              "(rule ((S x) (< x 5)) ((S (+ x 1))))");
  for (const char* schedule : {"(run :until (S 1))", "(run :until (= (f 1) 2))",
                               "(let-scheduler s (back-off)) (run-with s :until (S 1))"}) {
    const auto report = last_report(egraph, std::string("(run-schedule ") + schedule + ")");
    EXPECT_TRUE(report.iterations.empty()) << schedule;
  }
  EXPECT_EQ(run(egraph, "(print-size S)"), "1\n");
  EXPECT_EQ(last_report(egraph, "(run-schedule (run :until (= (f 1) 3)))").iterations.size(), 1u);
  EXPECT_EQ(run(egraph, "(print-size S)"), "2\n");
  // Saturating until S holds 4: the run stops once it does.
  run(egraph, "(run-schedule (saturate (run :until (S 4))))");
  EXPECT_EQ(run(egraph, "(print-size S)"), "4\n");
  // A condition that does not type-check ends the command.
  EXPECT_TRUE(run(egraph, "(run-schedule (run :until (nope 1)))").starts_with("error: "));
}

class BackOff : public ::testing::TestWithParam<std::size_t> {};

// Three matches over a limit of 2: banned for one iteration, the stalled
// step fast-forwards the ban, and the next step applies all three under
// the doubled limit. Bare, saturated and with a rule that reads nothing
// of its query, the counts and the records are the same.
TEST_P(BackOff, ExactCountsAndRecords) {
  ScopedThreadCount threads(GetParam());
  struct Case {
    const char* rule;
    const char* schedule;
    std::uint64_t matches;
  };
  const Case cases[] = {
      {"(rule ((R x)) ((S x)) :ruleset r :name \"copy\")", "(run-with bo r) (run-with bo r)", 3},
      {"(rule ((R x)) ((S x)) :ruleset r :name \"copy\")", "(saturate (run-with bo r))", 3},
      // The three matches are one marker tuple each, which fire once.
      {"(rule ((R x)) ((S 7)) :ruleset r :name \"copy\")", "(run-with bo r) (run-with bo r)", 1},
  };
  for (const Case& c : cases) {
    EGraph egraph = make_egraph();
    corvane::ScopedLogCapture capture(corvane::LogLevel::Info);
    const auto report = last_report(
        egraph, std::string("(relation R (i64))\n(relation S (i64))\n(ruleset r)\n") + c.rule +
                    "\n(R 1)\n(R 2)\n(R 3)\n(run-schedule (let-scheduler bo (back-off :match-limit 2 :ban-length 1)) " +
                    c.schedule + ")");
    EXPECT_EQ(report.iterations.size(), 4u) << c.schedule;
    EXPECT_EQ(report.num_matches_per_rule.size(), 1u);
    EXPECT_EQ(report.num_matches_per_rule.at("copy"), c.matches) << c.rule;
    EXPECT_TRUE(report.updated);
    EXPECT_EQ(capture.messages(corvane::LogLevel::Info, BackOffScheduler::kLogTarget),
              (std::vector<std::string>{"Banning copy (0-1) for 1 iters: 2 < 3",
                                        "Banned 1/1, fast-forwarded by 1 to unban copy"}))
        << c.schedule;
    EXPECT_EQ(run(egraph, "(print-size S)"), c.matches == 3 ? "3\n" : "1\n");
  }
}

// Rule "b" has rule "a"'s query renamed and the same tuple, so a step runs
// that query once for both; "c" has it too but with its tuple the other
// way round, so it runs its own. The sharing is off when reports carry
// plans: the two runs must derive the same rows, count the same matches
// and give every rule its own report entries, each with its copy's count.
TEST_P(BackOff, RulesOfOneQueryShareItsRun) {
  ScopedThreadCount threads(GetParam());
  const std::string program =
      "(relation R (i64 i64))\n(relation S (i64 i64))\n(relation T (i64 i64))\n(ruleset r)\n"
      "(rule ((R x y) (R y z)) ((R x z)) :ruleset r :name \"a\")\n"
      "(rule ((R p q) (R q w)) ((S p w)) :ruleset r :name \"b\")\n"
      "(rule ((R x y) (R y z)) ((T z x)) :ruleset r :name \"c\")\n"
      "(R 1 2)\n(R 2 3)\n(R 3 4)\n(R 2 5)\n(R 4 6)\n"
      "(run-schedule (let-scheduler bo (back-off :match-limit 3 :ban-length 1)) (saturate (run-with bo r)))";
  struct Outcome {
    std::string rows;
    std::vector<std::vector<std::pair<std::string, std::vector<std::uint64_t>>>> entries;
    std::vector<std::pair<std::string, std::uint64_t>> matches;
  };
  auto outcome = [&](std::uint8_t report_level) {
    EGraph egraph = make_egraph();
    egraph.backend().set_report_level(report_level);
    const report::RunReport report = last_report(egraph, program);
    Outcome out;
    out.rows = run(egraph, "(print-function R 100) (print-function S 100) (print-function T 100)");
    for (const auto& iteration : report.iterations) {
      auto& listed = out.entries.emplace_back();
      for (const auto& [name, reports] : iteration->rule_set_report.rule_reports) {
        auto& counts = listed.emplace_back(name, std::vector<std::uint64_t>{}).second;
        for (const report::RuleReport& r : reports) counts.push_back(r.num_matches);
      }
    }
    for (const auto& [name, n] : report.num_matches_per_rule) out.matches.emplace_back(name, n);
    return out;
  };
  const Outcome shared = outcome(0);
  const Outcome apart = outcome(1);
  EXPECT_EQ(shared.rows, apart.rows);
  EXPECT_EQ(shared.entries, apart.entries);
  EXPECT_EQ(shared.matches, apart.matches);
  // The closure of R over 1-2-3-4-6 and 2-5, every pair also in S and,
  // reversed, in T; banned at first, "a" and "b" count alike.
  EXPECT_NE(shared.rows.find("(R 1 6)"), std::string::npos) << shared.rows;
  EXPECT_NE(shared.rows.find("(S 1 6)"), std::string::npos) << shared.rows;
  EXPECT_NE(shared.rows.find("(T 6 1)"), std::string::npos) << shared.rows;
  ASSERT_EQ(shared.matches.size(), 3u);
  EXPECT_EQ(shared.matches[0].second, shared.matches[1].second);
  EXPECT_GT(shared.matches[0].second, 3u);
}

INSTANTIATE_TEST_SUITE_P(Threads, BackOff, ::testing::Values(1u, 15u));

// Blocks nest on the walk's own stack, not the thread's.
TEST(RunScheduleCommand, DeeplyNestedBlocksRun) {
  EGraph egraph = make_egraph();
  run(egraph, "(relation S (i64))\n(S 1)\n(rule ((S x) (< x 3)) ((S (+ x 1))))");
  constexpr int kDepth = 100000;
  std::string schedule;
  for (int i = 0; i < kDepth; ++i) schedule += "(seq ";
  schedule += "(saturate (run))";
  schedule += std::string(kDepth, ')');
  last_report(egraph, "(run-schedule " + schedule + ")");
  EXPECT_EQ(run(egraph, "(print-size S)"), "3\n");
}

// A saturate block that would never end stops at the host's bound: after
// the given passes, or once the tables hold the given rows; without a
// bound the same program saturates when it can.
TEST(RunScheduleCommand, SaturationBound) {
  const std::string program =
      "(function f (i64) i64 :merge new) (set (f 0) 0) (ruleset grow) "
      "(rule ((= (f n) v)) ((set (f (+ n 1)) v)) :ruleset grow) ";
  struct Case {
    SaturationBound bound;
    std::string size;
  };
  for (const Case& c : {Case{{3, 1000000}, "4\n"}, Case{{1000000, 6}, "6\n"}}) {
    EGraph egraph = make_egraph();
    RunScheduleCommand* command = run_schedule_command(egraph);
    ASSERT_NE(command, nullptr);
    command->set_saturation_bound(c.bound);
    EXPECT_EQ(run(egraph, program + "(run-schedule (saturate (run grow))) (print-size f)"), c.size);
    EXPECT_TRUE(command->saturation_bound_reached());
  }
  EGraph bounded = make_egraph();
  run_schedule_command(bounded)->set_saturation_bound(SaturationBound{1000, 1000});
  EXPECT_EQ(run(bounded, "(ruleset r) (run-schedule (saturate (run r)))"), "");
  EXPECT_FALSE(run_schedule_command(bounded)->saturation_bound_reached());
}

}  // namespace run_schedule_command_test
}  // namespace sarvik::experimental
