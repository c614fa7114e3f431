// Primitives called from 15 threads at once over one database, each
// thread with its own state: every distinct result gets one Value. Runs
// under the thread sanitizer (make tsan).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sarvik/tests/sort_eval.h"
#include "support/print_quote.h"

namespace {

using sarvik::Value;
using sort_test_host::SortTestHost;

// 15 threads, each with its own state, build the same vectors, sets,
// multisets, floats and texts in their own orders: one Value per distinct result.
TEST(SortStress, ConcurrentCallsInternEachResultOnce) {
  SortTestHost host;
  SortTestHost::must(host.declare("IV", "Vec", {"i64"}));
  SortTestHost::must(host.declare("IS", "Set", {"i64"}));
  SortTestHost::must(host.declare("MS", "MultiSet", {"i64"}));
  struct {
    SortTestHost& host;
    Value i(std::int64_t n) { return sort_eval::box(host, n); }
    // (<head> xs...) of the container sort `sort` over i64.
    Value of(const char* head, const char* sort, std::vector<std::int64_t> xs) {
      std::vector<Value> args;
      for (auto x : xs) args.push_back(i(x));
      std::vector<std::string> sorts(xs.size(), "i64");
      sorts.push_back(sort);
      return *sort_eval::call(host, head, sorts, args);
    }
    Value vec(std::vector<std::int64_t> xs) { return of("vec-of", "IV", std::move(xs)); }
    Value set(std::vector<std::int64_t> xs) { return of("set-of", "IS", std::move(xs)); }
    Value multiset(std::vector<std::int64_t> xs) { return of("multiset-of", "MS", std::move(xs)); }
  } c{host};
  constexpr int kThreads = 15;
  constexpr int kValues = 200;
  std::vector<std::vector<Value>> seen(kThreads);
  const auto vec_of = sort_eval::resolve(c.host, "vec-of", {"i64", "i64", "IV"}).id;
  const auto insert = sort_eval::resolve(c.host, "set-insert", {"IS", "i64", "IS"}).id;
  const auto plus = sort_eval::resolve(c.host, "+", {"f64", "f64", "f64"}).id;
  const auto to_string = sort_eval::resolve(c.host, "to-string", {"f64", "String"}).id;
  const auto multiset_insert = sort_eval::resolve(c.host, "multiset-insert", {"MS", "i64", "MS"}).id;
  const Value empty_set = c.set({});
  const Value two_ones = c.multiset({1, 1});
  const Value half = sort_eval::box(c.host, sarvik::OrderedDouble(0.5));
  std::vector<Value> ints;
  for (int k = 0; k < kValues; ++k) ints.push_back(c.i(-k));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      sarvik::ExecutionState state(c.host.db());
      for (int step = 0; step < kValues; ++step) {
        const int k = (step * 7 + t * 13) % kValues;
        const Value pair[] = {ints[k], ints[(k + 1) % kValues]};
        const Value member[] = {empty_set, ints[k]};
        const Value sum_args[] = {half, sort_eval::box(c.host, sarvik::OrderedDouble(k))};
        const Value sum = *state.call_external_func(plus, sum_args);
        const Value text_args[] = {sum};
        const Value occurrence[] = {two_ones, ints[k]};
        seen[t].push_back(*state.call_external_func(vec_of, pair));
        seen[t].push_back(*state.call_external_func(insert, member));
        seen[t].push_back(sum);
        seen[t].push_back(*state.call_external_func(to_string, text_args));
        seen[t].push_back(*state.call_external_func(multiset_insert, occurrence));
      }
    });
  }
  for (auto& th : threads) th.join();
  // Recomputed on one thread, every result has the Value every thread saw.
  for (int t = 0; t < kThreads; ++t) {
    for (int step = 0; step < kValues; ++step) {
      const int k = (step * 7 + t * 13) % kValues;
      EXPECT_EQ(seen[t][5 * step], c.vec({-k, -((k + 1) % kValues)}));
      EXPECT_EQ(seen[t][5 * step + 1], c.set({-k}));
      EXPECT_EQ(sort_eval::unbox<sarvik::OrderedDouble>(c.host, seen[t][5 * step + 2]).value(), k + 0.5);
      EXPECT_EQ(seen[t][5 * step + 3], sort_eval::box(c.host, corvane::format_float_debug(k + 0.5)));
      EXPECT_EQ(seen[t][5 * step + 4], c.multiset({1, 1, -k}));
    }
  }
}

}  // namespace
