// The records of a compiled knapsack's variables: one block of 1,000,000
// binaries named "x", each with its subscript [i] and the "subscripts"
// parameter "[i]".
// - VariableRecordsMakeEncodeRelease: all_variables, the instance built
//   over them, encoded into a buffer that is already touched, and the
//   records released: what the variables cost a compilation before the
//   bytes reach Python;
// - VariableRecordsAsRecordsMakeEncodeRelease: the same with the block
//   made into one record per element first, as a map of records costs.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/namespaces/instance_decision_vars.h"
#include "corvane_zelqa_compiler/operations/bound_value.h"
#include "support/symbol.h"
#include "zelqa/record_encoding.h"

namespace {

using namespace corvane;
using namespace corvane::compiler;

constexpr std::uint64_t kElements = 1'000'000;

const DecisionVarNamespace& knapsack_namespace() {
  static const DecisionVarNamespace ns = [] {
    DecisionVarNamespace out;
    auto bound = [](double x) { return BoundValue{bound_value::Uniform{ast::Number(x)}}; };
    auto r = out.register_variable(Symbol::intern("x"), DecisionVarDomain::shape({kElements}),
                                   model::DecisionVarKind::Binary, bound(0), bound(1), nullptr, std::nullopt);
    if (!r) throw std::runtime_error("the benchmark's namespace was refused");
    return out;
  }();
  return ns;
}

// `as_records`: the block is made into one record per element before the
// instance is built, as a map without blocks holds them.
void make_encode_release(benchmark::State& state, bool as_records) {
  const auto& ns = knapsack_namespace();
  std::string bytes;
  for (auto _ : state) {
    auto vars = all_variables(ns);
    if (as_records) benchmark::DoNotOptimize(vars.value().begin());
    auto instance = zelqa::Instance::builder()
                        .sense(zelqa::Sense::Minimize)
                        .objective(zelqa::Function())
                        .decision_variables(std::move(vars).value())
                        .constraints({})
                        .build()
                        .value();
    zelqa::encode_record(std::move(instance), [&bytes](std::size_t n) {
      bytes.resize(n);
      return bytes.data();
    });
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kElements));
}

void VariableRecordsMakeEncodeRelease(benchmark::State& state) { make_encode_release(state, false); }
BENCHMARK(VariableRecordsMakeEncodeRelease)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void VariableRecordsAsRecordsMakeEncodeRelease(benchmark::State& state) { make_encode_release(state, true); }
BENCHMARK(VariableRecordsAsRecordsMakeEncodeRelease)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
