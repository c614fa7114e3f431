// E-graph storage throughput, each case at 1 and at 15 worker threads (the
// second argument):
// - UnionFind: 10^6 random unions, then 10^6 finds, in operations/s;
// - interning 10^6 distinct strings and 10^6 integers at or above 2^31
//   into a fresh table ("first"), then the same values again ("again"),
//   from parallel chunks, in interns/s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/base_values/intern_table.h"
#include "sarvik/union-find/union_find.h"

namespace {

constexpr std::size_t kOps = 1'000'000;

void BM_UnionFind(benchmark::State& state) {
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  std::mt19937 rng(1);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(kOps);
  for (auto& p : pairs) p = {static_cast<std::uint32_t>(rng() % kOps), static_cast<std::uint32_t>(rng() % kOps)};
  for (auto _ : state) {
    sarvik::UnionFind uf;
    for (auto [a, b] : pairs) uf.union_(a, b);
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < kOps; ++i) sum += uf.find(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kOps));
}
BENCHMARK(BM_UnionFind)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

template <class T, class Make>
void intern_case(benchmark::State& state, Make make) {
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  std::vector<T> values;
  values.reserve(kOps);
  for (std::size_t i = 0; i < kOps; ++i) values.push_back(make(i));
  double first = 0;
  double again = 0;
  for (auto _ : state) {
    sarvik::InternTable<T> table;
    auto run = [&] {
      auto start = std::chrono::steady_clock::now();
      sarvik::parallel_for(kOps, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) benchmark::DoNotOptimize(table.intern(values[i]));
      });
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    first += run();
    again += run();
  }
  state.counters["first_interns/s"] = benchmark::Counter(static_cast<double>(kOps * state.iterations()) / first);
  state.counters["again_interns/s"] = benchmark::Counter(static_cast<double>(kOps * state.iterations()) / again);
}

void BM_InternStrings(benchmark::State& state) {
  intern_case<std::string>(state, [](std::size_t i) { return "value-" + std::to_string(i * 7919); });
}
BENCHMARK(BM_InternStrings)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_InternIntegers(benchmark::State& state) {
  intern_case<std::int64_t>(state, [](std::size_t i) { return static_cast<std::int64_t>((1ull << 31) + i * 1000003); });
}
BENCHMARK(BM_InternIntegers)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
