// Two threads at once, each binding back-off schedulers through the shared
// kind registry in its own e-graph and running scheduled steps there: each
// gets the counts a lone run gets. Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sarvik-experimental/run_schedule_command.h"

namespace sarvik::experimental {
namespace run_schedule_stress_test {

// The rows of S after 20 bindings, each followed by a scheduled step.
// The e-graph is the caller's to drop: the bridge's queues take their
// heads from the pool library's allocator, which the thread sanitizer
// cannot see, so one thread's freed head reused by another reads as a
// race.
std::string bind_and_run(EGraph& egraph) {
  if (!egraph.add_command("run-schedule", std::make_shared<RunScheduleCommand>()).ok()) return "not added";
  std::string program =
      "(relation R (i64))\n(relation S (i64))\n(ruleset r)\n(rule ((R x)) ((S (+ x 1))) :ruleset r)\n";
  for (int i = 0; i < 200; ++i) program += "(R " + std::to_string(i) + ")\n";
  program += "(run-schedule";
  // Even schedulers ban the rule (200 matches over 150), odd ones apply
  // all of them.
  for (int i = 0; i < 20; ++i) {
    const char* limit = i % 2 == 0 ? "150" : "1000";
    program += " (let-scheduler s" + std::to_string(i) + " (back-off :match-limit " + limit + ")) (run-with s" +
               std::to_string(i) + " r)";
  }
  program += ")\n(print-size S)";
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  if (!ran.ok()) return ran.error().to_string();
  std::string out;
  for (const CommandOutput& output : ran.value()) output.fmt(out);
  return out;
}

TEST(RunScheduleStress, TwoThreadsBindSchedulersAtOnce) {
  EGraph lone = EGraph::make_default();
  const std::string alone = bind_and_run(lone);
  EXPECT_EQ(alone, "200\n");
  EGraph first_egraph = EGraph::make_default();
  EGraph second_egraph = EGraph::make_default();
  std::string a;
  std::string b;
  std::thread first([&] { a = bind_and_run(first_egraph); });
  std::thread second([&] { b = bind_and_run(second_egraph); });
  first.join();
  second.join();
  EXPECT_EQ(a, alone);
  EXPECT_EQ(b, alone);
}

}  // namespace run_schedule_stress_test
}  // namespace sarvik::experimental
