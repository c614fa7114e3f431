// Primitive calls as rules make them: through the database's external
// function table, one execution state per thread, over one shared
// registry. Cases: i64 "+" on inline and on interned operands (with heap
// allocations per call, which must be 0 for the inline case), f64 "+" on
// an already interned result, "vec-of" of 8 elements and "set-union" of
// two 1,000-element sets; each at 1 and at 15 threads at once.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "sarvik/call_resolution.h"
#include "sarvik/core-relations/containers/container_kinds.h"
#include "sarvik/tests/sort_test_host.h"

namespace {

thread_local std::uint64_t allocations = 0;

}  // namespace

// Counts this thread's heap allocations; the pair is malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using sarvik::Value;
using sort_test_host::SortTestHost;

SortTestHost& host() {
  static SortTestHost* h = [] {
    auto* made = new SortTestHost();
    SortTestHost::must(made->declare("IV", "Vec", {"i64"}));
    SortTestHost::must(made->declare("IS", "Set", {"i64"}));
    return made;
  }();
  return *h;
}

sarvik::ExternalFunctionId id_of(const char* head, std::vector<std::string> sorts) {
  std::vector<sarvik::SortPtr> resolved;
  for (const auto& s : sorts) resolved.push_back(host().sort(s));
  return sarvik::resolve_call(head, resolved, host().type_info()).as_primitive().prim_with_id.id;
}

void run(benchmark::State& state, sarvik::ExternalFunctionId f, std::vector<Value> args) {
  sarvik::ExecutionState exec(host().db());
  const std::uint64_t before = allocations;
  for (auto _ : state) benchmark::DoNotOptimize(exec.call_external_func(f, args));
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocs/call"] = benchmark::Counter(
      static_cast<double>(allocations - before) / static_cast<double>(state.iterations() == 0 ? 1 : state.iterations()),
      benchmark::Counter::kAvgThreads);
}

void BM_I64PlusInline(benchmark::State& state) {
  static const auto f = id_of("+", {"i64", "i64", "i64"});
  run(state, f, {Value(1), Value(2)});
}

void BM_I64PlusInterned(benchmark::State& state) {
  static const auto f = id_of("+", {"i64", "i64", "i64"});
  static const std::vector<Value> args = [] {
    const auto& bv = host().db().base_values();
    return std::vector<Value>{bv.get(std::int64_t{-1}), bv.get(std::int64_t{-2})};
  }();
  run(state, f, args);
}

void BM_F64PlusInterned(benchmark::State& state) {
  static const auto f = id_of("+", {"f64", "f64", "f64"});
  static const std::vector<Value> args = [] {
    const auto& bv = host().db().base_values();
    return std::vector<Value>{bv.get(sarvik::OrderedDouble(0.5)), bv.get(sarvik::OrderedDouble(1.5))};
  }();
  run(state, f, args);
}

void BM_VecOf8(benchmark::State& state) {
  static const auto f = [] {
    std::vector<std::string> sorts(8, "i64");
    sorts.push_back("IV");
    return id_of("vec-of", sorts);
  }();
  std::vector<Value> args;
  for (std::uint32_t i = 0; i < 8; ++i) args.push_back(Value(i));
  run(state, f, args);
}

void BM_SetUnion1000(benchmark::State& state) {
  static const auto f = id_of("set-union", {"IS", "IS", "IS"});
  static const std::vector<Value> args = [] {
    sarvik::ExecutionState exec(host().db());
    const auto set_of = [&](std::uint32_t start) {
      sarvik::SetContents s{false, {}};
      for (std::uint32_t i = 0; i < 1000; ++i) s.elements.push_back(Value(start + 2 * i));
      return host().db().container_values().register_val(std::move(s), exec);
    };
    return std::vector<Value>{set_of(0), set_of(1)};
  }();
  run(state, f, args);
}

BENCHMARK(BM_I64PlusInline)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_I64PlusInterned)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_F64PlusInterned)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_VecOf8)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_SetUnion1000)->Threads(1)->Threads(15)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
