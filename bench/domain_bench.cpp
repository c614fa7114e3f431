// Enumerating decision-variable domains of 10^6 subscripts, each computed
// when asked for, and looking subscripts up by membership and position;
// "subscripts/s" counts the subscripts visited.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/domains/decision_var_domain.h"

namespace {

using namespace corvane::compiler;

constexpr std::uint64_t kRows = 1'000;
constexpr std::uint64_t kCols = 1'000;

void set_rate(benchmark::State& state, std::uint64_t n) {
  // n is the number of subscripts in one iteration; the library scales it by the iteration count.
  // Callers pass their own n because the lookups visit fewer than the enumerations.
  state.counters["subscripts/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

DictKeysDomain product_domain() {
  corvane::ast::Variants names;
  // The names n0 to n999 are distinct, so the second component has kCols values and the product
  // kRows * kCols = 1,000,000 keys, the count BM_ProductKeys reports.
  for (std::uint64_t i = 0; i < kCols; ++i) names.insert(corvane::Symbol::intern("n" + std::to_string(i)));
  return DictKeysDomain::product({KeyComponentDomain::range_nat(kRows), KeyComponentDomain::literal(names)});
}

void BM_ShapeSubscripts(benchmark::State& state) {
  const auto d = DecisionVarDomain::shape({kRows, kCols});
  for (auto _ : state) {
    // Calling next() uses the iterator up, so each iteration takes a new one from the same domain.
    auto it = d.subscripts().value();
    // Adds up the sizes of the subscripts, not their number, so that each one is read; the rate
    // comes from the constants instead.
    std::uint64_t n = 0;
    while (auto s = it.next()) n += s->size();
    benchmark::DoNotOptimize(n);
  }
  set_rate(state, kRows * kCols);
}
BENCHMARK(BM_ShapeSubscripts)->Unit(benchmark::kMillisecond);

void BM_ProductKeys(benchmark::State& state) {
  const auto d = product_domain();
  for (auto _ : state) {
    auto it = d.keys().value();
    std::uint64_t n = 0;
    while (auto s = it.next()) n += s->size();
    benchmark::DoNotOptimize(n);
  }
  set_rate(state, kRows * kCols);
}
BENCHMARK(BM_ProductKeys)->Unit(benchmark::kMillisecond);

void BM_ProductPositions(benchmark::State& state) {
  const auto d = product_domain();
  std::vector<Subscript> keys;
  // Takes every 97th position from 0 to 999,973, which gives 10,310 keys. Every p is below the
  // product's size, so key_at has a key to return.
  for (std::uint64_t p = 0; p < kRows * kCols; p += 97) keys.push_back(*d.key_at(p));
  for (auto _ : state) {
    std::uint64_t sum = 0;
    // The keys came from this same domain, which is why position can be dereferenced without a
    // check.
    for (const auto& k : keys) sum += *d.position(k);
    benchmark::DoNotOptimize(sum);
  }
  set_rate(state, keys.size());
}
BENCHMARK(BM_ProductPositions)->Unit(benchmark::kMillisecond);

void BM_ConcreteContains(benchmark::State& state) {
  std::vector<Subscript> keys;
  for (std::uint64_t i = 0; i < kRows * kCols / 10; ++i) {
    // The string repeats every 1000 keys, but the integer keeps all 100,000 keys distinct: i =
    // 1234 gives ("k234", 1234).
    keys.push_back(Subscript({SubscriptElement::string("k" + std::to_string(i % 1000)),
                              SubscriptElement::integer(static_cast<std::int64_t>(i))}));
  }
  // The list is passed without a move because the loop below looks up the same keys.
  const auto d = DictKeysDomain::concrete(keys);
  for (auto _ : state) {
    std::uint64_t hits = 0;
    // Every key looked up is a member, so this times successful lookups only.
    for (const auto& k : keys) hits += d.contains(k) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  set_rate(state, keys.size());
}
BENCHMARK(BM_ConcreteContains)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
