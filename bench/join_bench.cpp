// The free join on one edge table E(x, y, stamp) of m distinct seeded
// pairs over m/100 nodes, m = 10^5 and 10^6, with the triangle rule
// E(x, y), E(y, z), E(z, x) planned per variable. Each case runs at 1 and
// at 15 worker threads (the second argument) and reports:
// - load_s: staging the edges and merging them;
// - first_s and second_s: two run_rule_set calls (the first builds the
//   table's cached indexes);
// - matches and matches/s (of the second run), and the count and time of
//   a reference that intersects sorted adjacency lists (the benchmark
//   fails when the counts differ);
// - peak_rss_MiB: the process's peak resident size during the case;
// - the Insert variant (third argument 1) inserts (x, y, z) into an output
//   table and reports the first run's merge_s; its second run finds every
//   row present.
// The speed-up is the ratio of the 1- and 15-thread second_s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "peak_rss.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/query_builder.h"
#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/sarvik-reports/rule_set_report.h"

namespace {

using corvane_bench::peak_rss_mib;
using corvane_bench::reset_peak_rss;

using sarvik::Value;
using Edge = std::pair<std::uint32_t, std::uint32_t>;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double seconds_of(const sarvik::report::Duration& d) {
  return static_cast<double>(d.secs()) + static_cast<double>(d.nanos()) * 1e-9;
}

std::vector<Edge> seeded_edges(std::size_t m) {
  const std::uint32_t nodes = static_cast<std::uint32_t>(m / 100);
  std::mt19937_64 gen(42);
  std::unordered_set<std::uint64_t> seen;
  std::vector<Edge> out;
  out.reserve(m);
  while (out.size() < m) {
    const std::uint32_t x = static_cast<std::uint32_t>(gen() % nodes);
    const std::uint32_t y = static_cast<std::uint32_t>(gen() % nodes);
    if (seen.insert((std::uint64_t{x} << 32) | y).second) out.emplace_back(x, y);
  }
  return out;
}

// Triangles (x, y, z) through sorted out- and in-lists: for each edge
// x → y, the z with y → z and z → x.
std::uint64_t reference_triangles(const std::vector<Edge>& edges, std::size_t nodes) {
  std::vector<std::vector<std::uint32_t>> out(nodes), in(nodes);
  for (const auto& [x, y] : edges) {
    out[x].push_back(y);
    in[y].push_back(x);
  }
  for (auto& v : out) std::sort(v.begin(), v.end());
  for (auto& v : in) std::sort(v.begin(), v.end());
  std::uint64_t count = 0;
  for (const auto& [x, y] : edges) {
    const auto& a = out[y];
    const auto& b = in[x];
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      if (a[i] < b[j]) {
        ++i;
      } else if (b[j] < a[i]) {
        ++j;
      } else {
        ++count;
        ++i;
        ++j;
      }
    }
  }
  return count;
}

void BM_Triangle(benchmark::State& state) {
  const std::size_t m = static_cast<std::size_t>(state.range(0));
  const std::size_t threads = static_cast<std::size_t>(state.range(1));
  const bool insert = state.range(2) != 0;
  sarvik::ScopedThreadCount count(threads);
  const std::vector<Edge> edges = seeded_edges(m);
  for (auto _ : state) {
    reset_peak_rss();
    sarvik::Database db;
    const sarvik::TableId e = db.add_table(
        std::make_unique<sarvik::SortedWritesTable>(2, 3, sarvik::ColumnId(2), std::vector<sarvik::ColumnId>{}, nullptr),
        std::nullopt, {}, {});
    const sarvik::TableId tri = db.add_table(
        std::make_unique<sarvik::SortedWritesTable>(3, 3, std::nullopt, std::vector<sarvik::ColumnId>{}, nullptr),
        std::nullopt, {}, {});
    auto load_start = std::chrono::steady_clock::now();
    {
      sarvik::ExecutionState root(db);
      sarvik::parallel_for(edges.size(), [&](std::size_t begin, std::size_t end) {
        sarvik::ExecutionState staging = root.clone();
        for (std::size_t i = begin; i < end; ++i) {
          Value row[3] = {Value(edges[i].first), Value(edges[i].second), Value(0)};
          staging.stage_insert(e, row);
        }
      });
    }
    db.merge_all();
    const double load = seconds_since(load_start);

    sarvik::RuleSetBuilder builder(db);
    sarvik::QueryBuilder qb = builder.new_rule();
    qb.set_strategy(2);
    const sarvik::Variable x = qb.new_var(), y = qb.new_var(), z = qb.new_var();
    auto atom = [&](sarvik::Variable a, sarvik::Variable b) {
      const sarvik::Variable stamp = qb.new_var();
      qb.add_atom(e,
                  std::vector<sarvik::QueryEntry>{sarvik::QueryEntry::var(a), sarvik::QueryEntry::var(b),
                                                  sarvik::QueryEntry::var(stamp)},
                  {})
          .value();
    };
    atom(x, y);
    atom(y, z);
    atom(z, x);
    sarvik::RuleBuilder rb = std::move(qb).build();
    if (insert) {
      rb.insert(tri, std::vector<sarvik::QueryEntry>{sarvik::QueryEntry::var(x), sarvik::QueryEntry::var(y),
                                                      sarvik::QueryEntry::var(z)})
          .value();
    } else {
      // Reads the three variables, so that every match is a triangle.
      rb.assert_eq(sarvik::QueryEntry::var(x), sarvik::QueryEntry::var(x));
      rb.assert_eq(sarvik::QueryEntry::var(y), sarvik::QueryEntry::var(y));
      rb.assert_eq(sarvik::QueryEntry::var(z), sarvik::QueryEntry::var(z));
    }
    std::move(rb).build_with_description("triangle");
    const sarvik::RuleSet rules = std::move(builder).build();

    auto first_start = std::chrono::steady_clock::now();
    const sarvik::report::RuleSetReport first = db.run_rule_set(rules, 0);
    const double first_s = seconds_since(first_start);
    auto second_start = std::chrono::steady_clock::now();
    const sarvik::report::RuleSetReport second = db.run_rule_set(rules, 0);
    const double second_s = seconds_since(second_start);
    const std::uint64_t matches = second.rule_reports.at("triangle")[0].num_matches;

    auto ref_start = std::chrono::steady_clock::now();
    const std::uint64_t expected = reference_triangles(edges, m / 100);
    const double ref_s = seconds_since(ref_start);
    if (matches != expected || first.rule_reports.at("triangle")[0].num_matches != expected) {
      state.SkipWithError("the rule's triangle count differs from the reference's");
      return;
    }
    state.SetIterationTime(second_s);
    state.counters["load_s"] = load;
    state.counters["first_s"] = first_s;
    state.counters["second_s"] = second_s;
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["matches/s"] = static_cast<double>(matches) / second_s;
    state.counters["reference_s"] = ref_s;
    if (insert) state.counters["merge_s"] = seconds_of(first.merge_time);
    state.counters["peak_rss_MiB"] = peak_rss_mib();
  }
}
BENCHMARK(BM_Triangle)
    ->ArgNames({"m", "threads", "insert"})
    ->ArgsProduct({{100000, 1000000}, {1, 15}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
