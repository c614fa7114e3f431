// Primitive calls as rules make them: `invoke` on the backend's copy of
// the primitive, one execution state per thread, over one shared registry.
// Cases, each at 1 and at 15 threads at once: i64 "+" on inline and on
// interned operands and through the batch entry (128 rows per batch), with
// heap allocations per call (0 for the inline case); f64 "+" for new and
// for already interned results; "vec-of" of 8 elements, "vec-push" onto
// 1,000, "vec-get", "vec-length" and "set-union" of two 1,000-element
// sets. End to end, a rule computing (+ x 1) over 10^6 rows through
// EGraph::run_program at 1 and 15 worker threads. Every case reports
// "calls/s" (all threads together) and "s/call" (per thread).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/action/external_batch.h"
#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/action/mask.h"
#include "sarvik/core-relations/containers/container_kinds.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/front_end/call_resolution.h"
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

// Heap allocations per call, counted over calls of this thread's own
// after the timed loop, so the benchmark's bookkeeping is not counted.
constexpr int kCountedCalls = 10000;

template <class Call>
double allocations_per_call(Call&& call) {
  const std::uint64_t before = allocations;
  for (int i = 0; i < kCountedCalls; ++i) call();
  return static_cast<double>(allocations - before) / kCountedCalls;
}

void report(benchmark::State& state, double calls, double allocs_per_call) {
  state.counters["calls/s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
  state.counters["s/call"] =
      benchmark::Counter(calls, benchmark::Counter::kAvgThreadsRate | benchmark::Counter::kInvert);
  state.counters["allocs/call"] = benchmark::Counter(allocs_per_call, benchmark::Counter::kAvgThreads);
}

// One call per iteration through the thread's own copy of the backend's
// function, as each worker of a rule holds it.
void run(benchmark::State& state, sarvik::ExternalFunctionId f, std::vector<Value> args) {
  std::unique_ptr<sarvik::ExternalFunction> fn = host().db().external_function(f).clone();
  sarvik::ExecutionState exec(host().db());
  for (auto _ : state) benchmark::DoNotOptimize(fn->invoke(exec, args));
  report(state, static_cast<double>(state.iterations()),
         allocations_per_call([&] { benchmark::DoNotOptimize(fn->invoke(exec, args)); }));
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

// The batch entry over full batches of 128 rows of inline operands; the
// columns are rebound before each batch since the call binds a new one.
void BM_I64PlusBatch(benchmark::State& state) {
  static const auto f = id_of("+", {"i64", "i64", "i64"});
  constexpr std::size_t kRows = sarvik::Bindings::kMaxBatchSize;
  std::unique_ptr<sarvik::ExternalFunction> fn = host().db().external_function(f).clone();
  sarvik::ExecutionState exec(host().db());
  std::vector<Value> xs;
  std::vector<Value> ys;
  for (std::uint32_t i = 0; i < kRows; ++i) {
    xs.push_back(Value(i));
    ys.push_back(Value(3 * i));
  }
  const sarvik::QueryEntry entries[2] = {sarvik::QueryEntry::var(sarvik::Variable(0)),
                                         sarvik::QueryEntry::var(sarvik::Variable(1))};
  sarvik::Bindings bindings;
  bindings.insert(sarvik::Variable(0), xs);
  bindings.insert(sarvik::Variable(1), ys);
  const auto batch = [&] {
    sarvik::Mask mask(kRows);
    sarvik::invoke_batch(*fn, exec, mask, bindings, entries, sarvik::Variable(2));
    benchmark::DoNotOptimize(bindings.column(sarvik::Variable(2)).data());
  };
  for (auto _ : state) batch();
  report(state, static_cast<double>(state.iterations() * kRows), allocations_per_call(batch) / kRows);
}

// Each call a sum no call made before: a = 65536 i (i from 1, a block of
// 1,000 for each thread of each run), b = j + 0.5 (j < 65536), all
// interned beforehand, so a + b is never an operand nor an earlier result.
constexpr std::uint32_t kF64Fine = 65536;
constexpr std::uint32_t kF64Block = 1000;
constexpr std::uint32_t kF64Blocks = 64;
constexpr std::int64_t kF64NewCalls = 1000000;
std::atomic<std::size_t> next_f64_block{0};

void BM_F64PlusNew(benchmark::State& state) {
  static const auto f = id_of("+", {"f64", "f64", "f64"});
  static const std::vector<Value> fine = [] {
    sarvik::ExecutionState exec(host().db());
    std::vector<Value> out;
    for (std::uint32_t j = 0; j < kF64Fine; ++j) {
      out.push_back(host().db().base_values().get(sarvik::OrderedDouble(static_cast<double>(j) + 0.5)));
    }
    return out;
  }();
  static const std::vector<Value> coarse = [] {
    std::vector<Value> out;
    for (std::uint32_t i = 1; i <= kF64Blocks * kF64Block; ++i) {
      out.push_back(host().db().base_values().get(sarvik::OrderedDouble(65536.0 * static_cast<double>(i))));
    }
    return out;
  }();
  std::unique_ptr<sarvik::ExternalFunction> fn = host().db().external_function(f).clone();
  sarvik::ExecutionState exec(host().db());
  const std::size_t block = next_f64_block.fetch_add(1) * kF64Block;
  if (block >= kF64Blocks * kF64Block) {
    state.SkipWithError("out of fresh operand blocks");
    return;
  }
  std::size_t n = 0;
  Value args[2];
  const auto call = [&] {
    args[0] = coarse[block + n / kF64Fine];
    args[1] = fine[n % kF64Fine];
    ++n;
    benchmark::DoNotOptimize(fn->invoke(exec, args));
  };
  for (auto _ : state) call();
  report(state, static_cast<double>(state.iterations()), allocations_per_call(call));
}

Value vec_of_range(std::uint32_t n) {
  sarvik::ExecutionState exec(host().db());
  sarvik::VecContents v{false, {}};
  for (std::uint32_t i = 0; i < n; ++i) v.elements.push_back(Value(i));
  return host().db().container_values().register_val(std::move(v), exec);
}

void BM_VecPush1000(benchmark::State& state) {
  static const auto f = id_of("vec-push", {"IV", "i64", "IV"});
  static const Value v = vec_of_range(1000);
  run(state, f, {v, Value(7)});
}

void BM_VecGet(benchmark::State& state) {
  static const auto f = id_of("vec-get", {"IV", "i64", "i64"});
  static const Value v = vec_of_range(1000);
  run(state, f, {v, Value(500)});
}

void BM_VecLength(benchmark::State& state) {
  static const auto f = id_of("vec-length", {"IV", "i64"});
  static const Value v = vec_of_range(1000);
  run(state, f, {v});
}

BENCHMARK(BM_I64PlusInline)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_I64PlusInterned)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_I64PlusBatch)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_F64PlusNew)->Threads(1)->Threads(15)->Iterations(kF64NewCalls)->UseRealTime();
BENCHMARK(BM_F64PlusInterned)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_VecOf8)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_VecPush1000)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_VecGet)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_VecLength)->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(BM_SetUnion1000)->Threads(1)->Threads(15)->UseRealTime();

// End to end: r holds 0 .. 10^6 - 1, built by doubling (each ruleset adds
// x + 2^k for the rows below the bound); timed is one run of a rule whose
// action computes (+ x 1) for every row, so 10^6 calls of "+".
constexpr std::int64_t kRuleRows = 1000000;

bool run_text(benchmark::State& state, sarvik::EGraph& egraph, const std::string& program) {
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  if (ran.ok()) return true;
  state.SkipWithError(ran.error().to_string().c_str());
  return false;
}

void BM_RulePlusOne(benchmark::State& state) {
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  std::string setup = "(relation r (i64))\n(relation s (i64))\n(r 0)\n";
  for (std::int64_t step = 1; step < kRuleRows; step *= 2) {
    const std::string k = std::to_string(step);
    setup += "(ruleset g" + k + ")\n(rule ((r x) (< x " + std::to_string(kRuleRows - step) + ")) ((r (+ x " + k +
             "))) :ruleset g" + k + ")\n(run g" + k + " 1)\n";
  }
  setup += "(ruleset inc)\n(rule ((r x)) ((s (+ x 1))) :ruleset inc)\n";
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sarvik::EGraph egraph = sarvik::EGraph::make_default();
    if (!run_text(state, egraph, setup)) return;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (!run_text(state, egraph, "(run inc 1)")) return;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const std::size_t made = egraph.backend().table_size(egraph.functions().at("s").backend_id);
    if (made != static_cast<std::size_t>(kRuleRows)) {
      state.SkipWithError(("s has " + std::to_string(made) + " rows").c_str());
      return;
    }
    state.ResumeTiming();
  }
  state.counters["prim calls/s"] = static_cast<double>(kRuleRows) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_RulePlusOne)
    ->Arg(1)
    ->Arg(15)
    ->ArgNames({"threads"})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
