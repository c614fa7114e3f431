// Whole programs through the e-graph's command loop, each saturated by
// `(run-schedule (saturate (run)))`, at 1 and 15 threads:
// - AC: the sum (Var 1) + ... + (Var N) under commutativity and
//   associativity, N = 8..12; the Add table must reach 3^N - 2^(N+1) + 1
//   rows and the root's cheapest term must cost 3N - 1 (its extraction
//   time is the counter extract_ms);
// - transitive closure over a 1,000-node chain (499,500 paths, about
//   1,000 iterations) and over 100 chains of 100 nodes (495,000 paths,
//   about 100 iterations, so the per-iteration cost shows).
// Only the saturation is timed; counters give the iterations and rows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/prelude.h"

namespace {

using sarvik::EGraph;

bool run(benchmark::State& state, EGraph& egraph, const std::string& program) {
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  if (ran.ok()) return true;
  state.SkipWithError(ran.error().to_string().c_str());
  return false;
}

std::size_t rows(const EGraph& egraph, const std::string& function) {
  return egraph.backend().table_size(egraph.functions().at(function).backend_id);
}

// Runs `setup`, then times the saturation; the iterations and the rows of
// `function` become counters. False (the benchmark skipped) on an error.
bool saturate(benchmark::State& state, EGraph& egraph, const std::string& setup, const std::string& function) {
  state.PauseTiming();
  if (!run(state, egraph, setup)) return false;
  state.ResumeTiming();
  if (!run(state, egraph, "(run-schedule (saturate (run)))")) return false;
  state.PauseTiming();
  state.counters["iterations"] = static_cast<double>(egraph.overall_report().iterations.size());
  state.counters["rows"] = static_cast<double>(rows(egraph, function));
  return true;
}

std::uint64_t ac_rows(std::int64_t n) {
  std::uint64_t three = 1;
  std::uint64_t two = 1;
  for (std::int64_t i = 0; i < n; ++i) three *= 3;
  for (std::int64_t i = 0; i <= n; ++i) two *= 2;
  return three - two + 1;
}

void BM_AcSaturation(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(1)));
  std::string sum = "(Var 1)";
  for (std::int64_t i = 2; i <= n; ++i) sum = "(Add " + sum + " (Var " + std::to_string(i) + "))";
  const std::string setup =
      "(datatype M (Var i64) (Add M M))\n(rewrite (Add a b) (Add b a))\n"
      "(rewrite (Add (Add a b) c) (Add a (Add b c)))\n(let $root " + sum + ")\n";
  for (auto _ : state) {
    EGraph egraph = EGraph::make_default();
    if (!saturate(state, egraph, setup, "Add")) return;
    if (rows(egraph, "Add") != ac_rows(n)) {
      state.SkipWithError(("Add has " + std::to_string(rows(egraph, "Add")) + " rows, not " +
                           std::to_string(ac_rows(n))).c_str());
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    auto root = egraph.eval_expr(sarvik::prelude::var("$root"));
    if (!root.ok()) {
      state.SkipWithError(root.error().to_string().c_str());
      return;
    }
    auto term = egraph.extract_cheapest_term(root.value().first, root.value().second);
    const auto took = std::chrono::steady_clock::now() - start;
    if (!term.ok()) {
      state.SkipWithError(term.error().to_string().c_str());
      return;
    }
    if (term.value().cost != static_cast<std::uint64_t>(3 * n - 1)) {
      state.SkipWithError(("root cost " + std::to_string(term.value().cost)).c_str());
      return;
    }
    state.counters["extract_ms"] = std::chrono::duration<double, std::milli>(took).count();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AcSaturation)
    ->ArgsProduct({{8, 9, 10, 11, 12}, {1, 15}})
    ->ArgNames({"N", "threads"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// `chains` chains of `length` nodes each.
std::string closure_program(std::int64_t chains, std::int64_t length) {
  std::string program =
      "(relation edge (i64 i64))\n(relation path (i64 i64))\n(rule ((edge a b)) ((path a b)))\n"
      "(rule ((path a b) (edge b c)) ((path a c)))\n";
  for (std::int64_t c = 0; c < chains; ++c) {
    for (std::int64_t i = 1; i < length; ++i) {
      const std::int64_t node = c * length + i;
      program += "(edge " + std::to_string(node - 1) + " " + std::to_string(node) + ")\n";
    }
  }
  return program;
}

void BM_TransitiveClosure(benchmark::State& state) {
  const std::int64_t chains = state.range(0);
  const std::int64_t length = state.range(1);
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(2)));
  const std::string setup = closure_program(chains, length);
  const std::uint64_t expected = static_cast<std::uint64_t>(chains * length * (length - 1) / 2);
  for (auto _ : state) {
    EGraph egraph = EGraph::make_default();
    if (!saturate(state, egraph, setup, "path")) return;
    if (rows(egraph, "path") != expected) {
      state.SkipWithError(("path has " + std::to_string(rows(egraph, "path")) + " rows, not " +
                           std::to_string(expected)).c_str());
      return;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TransitiveClosure)
    ->Args({1, 1000, 1})
    ->Args({1, 1000, 15})
    ->Args({100, 100, 1})
    ->Args({100, 100, 15})
    ->ArgNames({"chains", "length", "threads"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
