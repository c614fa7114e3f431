// Model benchmark: 10^5 scalar continuous variables declared through the
// full path, then 10^5 constraints registered under distinct names and
// 10^5 under one name. Reports the time per item of the first and the last
// thousand (the two agree when declaring and registering cost O(1) each),
// and the resident memory per variable and per constraint.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "corvane_model/problem.h"

namespace {

using namespace corvane;
using namespace corvane::ast;
using namespace corvane::model;
using Clock = std::chrono::steady_clock;

// CORVANE_MODEL_BENCH_ITEMS overrides the count (at least 2000).
int item_count() {
  const char* v = std::getenv("CORVANE_MODEL_BENCH_ITEMS");
  const int n = v ? std::atoi(v) : 0;
  return n >= 2000 ? n : 100000;
}
const int kItems = item_count();
constexpr int kWindow = 1000;

LExpr user_var(Symbol name) { return LExpr(Expr::make(node::FVar{name, LaTeXMetadata{}})); }
LExpr user_int(std::int64_t v) { return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::integer(v)), LaTeXMetadata{}})); }
LExpr user_le(LExpr l, LExpr r) {
  return LExpr(Expr::make(
      node::OverloadedComparison{Comparison{Located<ComparisonOp>(ComparisonOp::Leq), std::move(l), std::move(r), LaTeXMetadata{}}}));
}

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t peak_resident_bytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<std::size_t>(u.ru_maxrss) * 1024;
}

// Runs `step(i)` for i in [0, kItems) and records the nanoseconds per item of
// the first and the last kWindow items and of the whole run.
template <class Step>
void timed(benchmark::State& state, const char* label, Step step) {
  const auto start = Clock::now();
  auto first_end = start;
  auto last_start = start;
  for (int i = 0; i < kItems; ++i) {
    if (i == kItems - kWindow) last_start = Clock::now();
    step(i);
    if (i == kWindow - 1) first_end = Clock::now();
  }
  const auto end = Clock::now();
  const auto ns = [](auto d) { return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()); };
  state.counters[std::string(label) + "_total_ms"] = ns(end - start) / 1e6;
  state.counters[std::string(label) + "_first1k_ns_per_item"] = ns(first_end - start) / kWindow;
  state.counters[std::string(label) + "_last1k_ns_per_item"] = ns(end - last_start) / kWindow;
}

void BM_DeclareAndConstrain(benchmark::State& state) {
  std::vector<Symbol> names;
  for (int i = 0; i < kItems; ++i) names.push_back(Symbol::intern("x" + std::to_string(i)));
  for (auto _ : state) {
    const auto start = Clock::now();
    Problem p = Problem::create("bench", ProblemSense::Minimize, std::nullopt);
    const std::size_t rss0 = resident_bytes();
    timed(state, "declare", [&](int i) {
      DecisionVarArgs a;
      a.name = std::string(names[i].str());
      a.lower_bound = user_int(0);
      a.upper_bound = user_int(10);
      if (!p.define_decision_var(std::move(a), SrcSpan()).ok()) state.SkipWithError("declaration refused");
    });
    const std::size_t rss1 = resident_bytes();
    timed(state, "distinct", [&](int i) {
      auto c = p.single_constraint("c" + std::to_string(i), user_le(user_var(names[i]), user_int(1)), std::nullopt);
      if (!c.ok() || !p.add_constraint(Located<Constraint>(std::move(c).value()), SrcSpan()).ok()) {
        state.SkipWithError("constraint refused");
      }
    });
    const std::size_t rss2 = resident_bytes();
    // Under one name only equal constraints may gather: x0 <= 1, rebuilt each time.
    timed(state, "one_name", [&](int) {
      auto c = p.single_constraint("same", user_le(user_var(names[0]), user_int(1)), std::nullopt);
      if (!c.ok() || !p.add_constraint(Located<Constraint>(std::move(c).value()), SrcSpan()).ok()) {
        state.SkipWithError("constraint refused");
      }
    });
    const std::size_t rss3 = resident_bytes();
    state.counters["total_ms"] =
        static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()) / 1e3;
    state.counters["bytes_per_variable"] = static_cast<double>(rss1 - rss0) / kItems;
    state.counters["bytes_per_constraint_distinct"] = static_cast<double>(rss2 - rss1) / kItems;
    state.counters["bytes_per_constraint_one_name"] = static_cast<double>(rss3 - rss2) / kItems;
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_resident_bytes()) / (1024.0 * 1024.0);
  }
}
BENCHMARK(BM_DeclareAndConstrain)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
