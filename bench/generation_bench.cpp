// Random generation: the generator's draws (floats from a closed value
// range, naturals from a value range, sizes from a size range) per second,
// and generate_random_data of one 10^6-element float or natural array,
// everything from building the compiler record to the filled buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>

#include "corvane_model/problem.h"
#include "corvane_zelqa_compiler/generation/random_data_generator.h"
#include "corvane_zelqa_compiler/generation/range_sampling.h"

namespace {

using namespace corvane;
using namespace corvane::compiler;

// Serves both as the exact array length and as the item count per iteration, so the reported rate
// stays true if it changes.
constexpr std::uint64_t kElements = 1000000;

// The generator is seeded once before the loop, so seeding is not timed and runs start from the
// same state. DoNotOptimize keeps the otherwise unused draw from being removed.
void BM_DrawFloat(benchmark::State& state) {
  GenerationRng rng = GenerationRng::from_seed(1);
  const ValueRange r = value_range_closed(-5.0, 5.0);
  for (auto _ : state) benchmark::DoNotOptimize(draw_float(r, rng));
  // One draw per iteration, so items per second reads as draws per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawFloat);

void BM_SampleNatural(benchmark::State& state) {
  GenerationRng rng = GenerationRng::from_seed(1);
  const ValueRange r = value_range_closed_open(0.0, 1000.0);
  for (auto _ : state) benchmark::DoNotOptimize(sample_natural(r, rng, NaturalLimit::Signed));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleNatural);

void BM_SampleSize(benchmark::State& state) {
  GenerationRng rng = GenerationRng::from_seed(1);
  const SizeRange r = default_size_range();
  for (auto _ : state) benchmark::DoNotOptimize(sample_size(r, rng));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleSize);

// One axis of open length, drawn as exactly 10^6.
model::Problem one_array(ast::ScalarKind kind) {
  model::Problem p = model::Problem::create("p", model::ProblemSense::Minimize, std::nullopt);
  model::PlaceholderArgs args;
  args.name = "c";
  args.ndim = 1;
  if (!p.define_placeholder(std::move(args), model::DtypeAnnotation{kind}, ast::SrcSpan()).ok()) {
    throw std::runtime_error("the benchmark's placeholder was refused");
  }
  return p;
}

// The problem, its schemas and the options are built once, outside the timed loop.
void BM_GenerateArray(benchmark::State& state, ast::ScalarKind kind) {
  const model::Problem p = one_array(kind);
  const PlaceholderSchemas schemas = placeholder_schemas(p.namespace_);
  GenerationOptions options = GenerationOptions::standard();
  // Equal bounds leave a single possible length, so the work does not vary with the seed.
  options.size = size_range_closed(kElements, kElements);
  // Same bounds as in BM_SampleNatural; floats keep the standard value range.
  if (kind == ast::ScalarKind::Natural) options.value = value_range_closed_open(0.0, 1000.0);
  std::uint64_t seed = 0;
  for (auto _ : state) {
    // Each iteration takes the next seed, from 0 up, so successive arrays are not generated from
    // one repeated seed.
    auto r = generate_random_data(schemas, p.namespace_, seed++, options, {});
    if (!r.ok()) throw std::runtime_error(r.error().error.message());
    benchmark::DoNotOptimize(r.value().placeholders.size());
  }
  // Scaled by array length: 20 iterations report 20,000,000 items. The product is unsigned, hence
  // the cast.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kElements));
}
// The label joins the benchmark's name, as in BM_GenerateArray/float_1e6, and the last argument
// becomes `kind`.
BENCHMARK_CAPTURE(BM_GenerateArray, float_1e6, ast::ScalarKind::Float)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenerateArray, natural_1e6, ast::ScalarKind::Natural)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
