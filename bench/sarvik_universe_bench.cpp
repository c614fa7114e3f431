// What an engine instance with a universe costs: every detection run and
// every LaTeX rendering that simplifies a membership pays it once. Also a
// list of "Stages" through each stage of its round trip, at two sizes, to
// show the stages grow linearly. Peak memory growth is reported per case.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

#include "peak_rss.h"
#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/list_decode.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/term/universe_steps.h"
#include "sarvik-experimental/extended_egraph.h"

namespace {

using corvane::sarvik_conversion::Term;
namespace conv = corvane::sarvik_conversion;

// Turns a failed declaration into an exception that no code here catches, so a run stops instead
// of timing a half-declared universe.
void check(const conv::DeclareResult& result) {
  if (!result.ok()) throw std::runtime_error(result.error().message());
}

void report_rss(benchmark::State& state) { state.counters["peak_rss_mib"] = corvane_bench::peak_rss_mib(); }

// The baseline for the two universe cases below. The instance is destroyed at the end of each
// iteration with the timer running, so teardown is part of the time.
void BM_NewInstance(benchmark::State& state) {
  corvane_bench::reset_peak_rss();
  for (auto _ : state) {
    sarvik::EGraph egraph = sarvik::experimental::new_experimental();
    benchmark::DoNotOptimize(egraph);
  }
  report_rss(state);
}
BENCHMARK(BM_NewInstance)->Unit(benchmark::kMillisecond);

// Includes building the instance, so the declarations alone cost roughly this time minus that of
// BM_NewInstance.
void BM_AnalysisUniverse(benchmark::State& state) {
  corvane_bench::reset_peak_rss();
  for (auto _ : state) {
    sarvik::EGraph egraph = sarvik::experimental::new_experimental();
    check(conv::declare_analysis_universe(egraph));
    check(conv::declare_condition_functions(egraph));
    benchmark::DoNotOptimize(egraph);
  }
  report_rss(state);
}
BENCHMARK(BM_AnalysisUniverse)->Unit(benchmark::kMillisecond);

// Both instances stay alive until the iteration ends, so the peak covers the two together and not
// just the larger one.
void BM_LatexUniverse(benchmark::State& state) {
  corvane_bench::reset_peak_rss();
  for (auto _ : state) {
    sarvik::EGraph egraph = sarvik::experimental::new_experimental();
    check(conv::declare_analysis_universe(egraph));
    check(conv::declare_condition_functions(egraph));
    sarvik::EGraph rendering = sarvik::experimental::new_experimental();
    check(conv::declare_latex_universe(rendering));
    benchmark::DoNotOptimize(egraph);
    benchmark::DoNotOptimize(rendering);
  }
  report_rss(state);
}
BENCHMARK(BM_LatexUniverse)->Unit(benchmark::kMillisecond);

// Built once and shared by encode and the decode case, so both use the same constructor names.
// insert evaluates terms with those names, so stages_instance has to have declared them.
const conv::ListSort& stages_sort() {
  static const conv::ListSort sort{"Stages", conv::VecRepr::list(conv::ListConstructors{"NilStages", "ConsStages"})};
  return sort;
}

// Mixes two values in a fixed pattern: n = 7 gives Dynamic at 0, 3 and 6 and Static elsewhere; n =
// 0 gives an empty list.
std::vector<corvane::ast::Stage> stages(std::size_t n) {
  std::vector<corvane::ast::Stage> out(n, corvane::ast::Stage::Static);
  for (std::size_t i = 0; i < n; i += 3) out[i] = corvane::ast::Stage::Dynamic;
  return out;
}

// Needs no engine instance, which is why BM_ListEncode builds none.
sarvik::Expr encode(const std::vector<corvane::ast::Stage>& values) {
  return conv::vec_to_expr(stages_sort().name, stages_sort().repr, values, &Term<corvane::ast::Stage>::to_expr);
}

sarvik::EGraph stages_instance() {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  check(conv::declare_analysis_universe(egraph));
  check(conv::sort_step(egraph, "Stages"));
  check(conv::linked_list_constructor_step(egraph, "Stages", "Stage"));
  return egraph;
}

// The returned value has meaning only in the instance that produced it, so extract must be given
// the same one.
std::pair<sarvik::SortPtr, sarvik::Value> insert(sarvik::EGraph& egraph, const sarvik::Expr& term) {
  auto inserted = egraph.eval_expr(term);
  if (!inserted.ok()) throw std::runtime_error(inserted.error().to_string());
  return inserted.value();
}

// The result is moved out of the local wrapper to avoid copying a large term graph.
sarvik::CheapestTerm extract(sarvik::EGraph& egraph, const std::pair<sarvik::SortPtr, sarvik::Value>& at) {
  auto best = egraph.extract_cheapest_term(at.first, at.second);
  if (!best.ok()) throw std::runtime_error(best.error().to_string());
  return std::move(best.value());
}

void BM_ListEncode(benchmark::State& state) {
  const auto values = stages(static_cast<std::size_t>(state.range(0)));
  corvane_bench::reset_peak_rss();
  for (auto _ : state) benchmark::DoNotOptimize(encode(values));
  report_rss(state);
}

// A fresh instance per iteration, built outside the timing.
void BM_ListInsert(benchmark::State& state) {
  // Encoded once, outside the timing, and inserted into a new instance each time; a second
  // insertion into the same instance would find its cells already there.
  const sarvik::Expr term = encode(stages(static_cast<std::size_t>(state.range(0))));
  corvane_bench::reset_peak_rss();
  for (auto _ : state) {
    state.PauseTiming();
    sarvik::EGraph egraph = stages_instance();
    state.ResumeTiming();
    benchmark::DoNotOptimize(insert(egraph, term));
    // Moving the instance into an inner scope destroys it while the timer is paused. The timer has
    // to be running again before the loop comes round.
    state.PauseTiming();
    { sarvik::EGraph dropped = std::move(egraph); }
    state.ResumeTiming();
  }
  report_rss(state);
}

void BM_ListExtract(benchmark::State& state) {
  sarvik::EGraph egraph = stages_instance();
  const auto at = insert(egraph, encode(stages(static_cast<std::size_t>(state.range(0)))));
  // Comes after the insertion, whose peak would otherwise hide that of the extraction.
  corvane_bench::reset_peak_rss();
  for (auto _ : state) benchmark::DoNotOptimize(extract(egraph, at));
  report_rss(state);
}

void BM_ListDecode(benchmark::State& state) {
  sarvik::EGraph egraph = stages_instance();
  const auto values = stages(static_cast<std::size_t>(state.range(0)));
  const sarvik::CheapestTerm best = extract(egraph, insert(egraph, encode(values)));
  corvane_bench::reset_peak_rss();
  for (auto _ : state) {
    auto decoded = conv::vec_from_term(stages_sort(), best.termdag, best.term, &Term<corvane::ast::Stage>::from_term);
    // Checks the whole round trip. The comparison is timed too, adding one linear pass; ok() is
    // tested first so that value() is not read from a failure.
    if (!decoded.ok() || decoded.value() != values) throw std::runtime_error("decoded list differs");
    benchmark::DoNotOptimize(decoded);
  }
  report_rss(state);
}

// The sizes differ by a factor of ten, so a linear stage should take about ten times as long at
// the second.
BENCHMARK(BM_ListEncode)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// The engine's insertion of 10^6 cells peaks near 6 GiB; run it alone.
BENCHMARK(BM_ListInsert)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListExtract)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDecode)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
