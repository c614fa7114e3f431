// Plain against back-off scheduled runs of an AC rule set (commutativity
// and both associativities) over a sum of n leaves, through the
// scheduler-aware run-schedule: `(repeat 10 (run ac))` against
// `(let-scheduler bo (back-off)) (repeat 10 (run-with bo ac))`, at 1 and
// 15 threads. Plain runs stop, per thread count, after the first size that
// takes over 20 s.
// Counters: rows (`get-size!`), iterations, the back-off's bans and the
// peak resident size of the run (MiB).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "peak_rss.h"
#include "sarvik-experimental/back_off_scheduler.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/log.h"

namespace {

using corvane_bench::peak_rss_mib;
using corvane_bench::reset_peak_rss;

using sarvik::EGraph;

// Per thread count: a smaller plain run took over 20 s.
std::map<std::int64_t, bool> plain_too_slow;

void BM_AcSchedule(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const bool back_off = state.range(1) != 0;
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(2)));
  if (!back_off && plain_too_slow[state.range(2)]) {
    state.SkipWithError("a smaller plain run took over 20 s");
    return;
  }
  std::string sum = "(Num 1)";
  for (std::int64_t i = 2; i <= n; ++i) sum = "(Add " + sum + " (Num " + std::to_string(i) + "))";
  const std::string setup =
      "(datatype Math (Num i64) (Add Math Math))\n(ruleset ac)\n(rewrite (Add a b) (Add b a) :ruleset ac)\n"
      "(rewrite (Add (Add a b) c) (Add a (Add b c)) :ruleset ac)\n"
      "(rewrite (Add a (Add b c)) (Add (Add a b) c) :ruleset ac)\n(let $root " + sum + ")\n";
  const std::string schedule = back_off ? "(run-schedule (let-scheduler bo (back-off)) (repeat 10 (run-with bo ac)))"
                                        : "(run-schedule (repeat 10 (run ac)))";
  for (auto _ : state) {
    state.PauseTiming();
    EGraph egraph = sarvik::experimental::new_experimental();
    if (!egraph.parse_and_run_program(std::nullopt, setup).ok()) {
      state.SkipWithError("setup failed");
      return;
    }
    corvane::ScopedLogCapture capture(corvane::LogLevel::Info);
    reset_peak_rss();
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    auto ran = egraph.parse_and_run_program(std::nullopt, schedule);
    state.PauseTiming();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ran.ok()) {
      state.SkipWithError(ran.error().to_string().c_str());
      return;
    }
    if (!back_off && seconds > 20.0) plain_too_slow[state.range(2)] = true;
    const double peak = peak_rss_mib();
    auto size = egraph.parse_and_run_program(std::nullopt, "(extract (get-size!))");
    if (!size.ok()) {
      state.SkipWithError(size.error().to_string().c_str());
      return;
    }
    std::string rows;
    for (const auto& output : size.value()) output.fmt(rows);
    std::size_t iterations = 0;
    for (const auto& output : ran.value()) {
      if (const auto* r = output.get_if<sarvik::CommandOutput::RunSchedule>()) iterations = r->report.iterations.size();
    }
    std::size_t bans = 0;
    for (const auto& message :
         capture.messages(corvane::LogLevel::Info, sarvik::experimental::BackOffScheduler::kLogTarget)) {
      if (message.starts_with("Banning ")) ++bans;
    }
    state.counters["rows"] = std::stod(rows);
    state.counters["iterations"] = static_cast<double>(iterations);
    state.counters["bans"] = static_cast<double>(bans);
    state.counters["peak_rss_mib"] = peak;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AcSchedule)
    ->ArgsProduct({{6, 8, 10, 12, 14, 16}, {0, 1}, {1, 15}})
    ->ArgNames({"n", "back_off", "threads"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
