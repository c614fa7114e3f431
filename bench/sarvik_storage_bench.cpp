// E-graph storage throughput, each case at 1 and at 15 worker threads (the
// second argument):
// - staging from parallel chunks plus merge_all: 10^6 new-key rows into a
//   2-key table, and 10^6 rows over 10^5 keys with a min merge, in rows/s,
//   with the process's peak RSS after the first;
// - merges of 1 and of 5000 new-key rows, staged and merged again and
//   again, in merges/s;
// - a union-find table's merge of 10^6 staged unions, in rows/s;
// - a maintained index's refresh over 10^6 rows (key tuple and value), in
//   rows/s;
// - apply_rebuild of a 10^6-row table after 10^3 and after 10^5 unions,
//   rebuild and merge, in table rows/s;
// - batch lookups of 10^6 keys, half of them present, into a 2-key table
//   of 2^14, 170000 and 10^6 rows, in batches of 4096 with the loads ahead
//   of the lookups, on one thread (a batch's lookups are one task's), in
//   lookups/s;
// - UnionFind: 10^6 random unions, then 10^6 finds, in operations/s;
// - interning 10^6 distinct strings and 10^6 integers at or above 2^31
//   into a fresh table ("first"), then the same values again ("again"),
//   from parallel chunks, in interns/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/batch_lookup.h"
#include "sarvik/core-relations/action/mask.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/base_values/intern_table.h"
#include "sarvik/union-find/union_find.h"

namespace {

constexpr std::size_t kOps = 1'000'000;

using sarvik::Value;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::shared_ptr<const sarvik::MergeFn> min_merge() {
  return std::make_shared<const sarvik::MergeFn>([](sarvik::ExecutionState&, std::span<const Value> cur,
                                                    std::span<const Value> staged, std::vector<Value>& out) {
    if (staged.back() >= cur.back()) return false;
    out.assign(staged.begin(), staged.end());
    return true;
  });
}

// Rows (k / 7, k % 7, v) for k = key(i), staged from parallel chunks, then
// merge_all; the time of both.
double stage_and_merge(sarvik::Database& db, sarvik::TableId t, std::size_t keys) {
  auto start = std::chrono::steady_clock::now();
  sarvik::ExecutionState root(db);
  sarvik::parallel_for(kOps, [&](std::size_t begin, std::size_t end) {
    sarvik::ExecutionState state = root.clone();
    for (std::size_t i = begin; i < end; ++i) {
      std::uint32_t k = static_cast<std::uint32_t>((i * 2654435761u) % keys);
      Value row[3] = {Value(k / 7), Value(k % 7), Value(static_cast<std::uint32_t>(i % 1000))};
      state.stage_insert(t, row);
    }
  });
  db.merge_all();
  return seconds_since(start);
}

void merge_case(benchmark::State& state, std::size_t keys) {
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    sarvik::Database db;
    sarvik::TableId t = db.add_table(
        std::make_unique<sarvik::SortedWritesTable>(2, 3, std::nullopt, std::vector<sarvik::ColumnId>{}, min_merge()),
        std::nullopt, {}, {});
    total += stage_and_merge(db, t, keys);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kOps * state.iterations()) / total);
}

void BM_MergeNewKeys(benchmark::State& state) {
  merge_case(state, kOps);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MergeNewKeys)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_MergeMinOverFewKeys(benchmark::State& state) { merge_case(state, kOps / 10); }
BENCHMARK(BM_MergeMinOverFewKeys)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

// One merge of `rows` new keys into a 2-key table, staged and merged again
// and again: a merge's fixed cost (1 row, as every command of a program
// merges its table) and a closure iteration's merge (5000 rows), in
// merges/s; the staging is timed with the merge.
void BM_MergeFewRows(benchmark::State& state) {
  const std::size_t rows = static_cast<std::size_t>(state.range(0));
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(1)));
  sarvik::Database db;
  sarvik::TableId t = db.add_table(
      std::make_unique<sarvik::SortedWritesTable>(2, 3, std::nullopt, std::vector<sarvik::ColumnId>{}, min_merge()),
      std::nullopt, {}, {});
  std::uint32_t next = 0;
  for (auto _ : state) {
    {
      sarvik::ExecutionState staging(db);
      for (std::size_t i = 0; i < rows; ++i, ++next) {
        Value row[3] = {Value(next / 7), Value(next % 7), Value(0)};
        staging.stage_insert(t, row);
      }
    }
    db.merge_all();
  }
  state.counters["merges/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeFewRows)->ArgsProduct({{1, 5000}, {1, 15}})->ArgNames({"rows", "threads"});

void BM_DisplacedMerge(benchmark::State& state) {
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  std::mt19937 rng(2);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(kOps);
  for (auto& p : pairs) p = {static_cast<std::uint32_t>(rng() % kOps), static_cast<std::uint32_t>(rng() % kOps)};
  double total = 0;
  for (auto _ : state) {
    sarvik::DisplacedTable uf;
    sarvik::parallel_for(kOps, [&](std::size_t begin, std::size_t end) {
      std::unique_ptr<sarvik::MutationBuffer> buf = uf.new_buffer();
      for (std::size_t i = begin; i < end; ++i) {
        Value row[3] = {Value(pairs[i].first), Value(pairs[i].second), Value(1)};
        buf->stage_insert(row);
      }
    });
    auto start = std::chrono::steady_clock::now();
    sarvik::ExecutionState es;
    uf.merge(es);
    total += seconds_since(start);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kOps * state.iterations()) / total);
}
BENCHMARK(BM_DisplacedMerge)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

// A database with one 10^6-row table (k, k % 1000, v).
struct FilledTable {
  sarvik::Database db;
  sarvik::TableId uf;
  sarvik::TableId t;
  FilledTable() {
    uf = db.add_table(std::make_unique<sarvik::DisplacedTable>(), "$uf", {}, {});
    t = db.add_table(std::make_unique<sarvik::SortedWritesTable>(
                         1, 3, std::nullopt, std::vector<sarvik::ColumnId>{sarvik::ColumnId(0), sarvik::ColumnId(1)},
                         min_merge()),
                     std::nullopt, {}, {});
    sarvik::ExecutionState root(db);
    sarvik::parallel_for(kOps, [&](std::size_t begin, std::size_t end) {
      sarvik::ExecutionState state = root.clone();
      for (std::size_t i = begin; i < end; ++i) {
        std::uint32_t k = static_cast<std::uint32_t>(i);
        Value row[3] = {Value(k), Value(k % 1000), Value(k % 17)};
        state.stage_insert(t, row);
      }
    });
    db.merge_all();
  }
};

template <class Index>
void index_case(benchmark::State& state, std::vector<sarvik::ColumnId> cols) {
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  FilledTable f;
  double total = 0;
  for (auto _ : state) {
    sarvik::MaintainedIndex<Index> index(cols);
    auto start = std::chrono::steady_clock::now();
    index.refresh(f.db.get_table(f.t));
    total += seconds_since(start);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kOps * state.iterations()) / total);
}

void BM_RefreshKeyIndex(benchmark::State& state) {
  index_case<sarvik::KeyTupleIndex>(state, {sarvik::ColumnId(1), sarvik::ColumnId(2)});
}
BENCHMARK(BM_RefreshKeyIndex)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_RefreshValueIndex(benchmark::State& state) {
  index_case<sarvik::ValueIndex>(state, {sarvik::ColumnId(1), sarvik::ColumnId(2)});
}
BENCHMARK(BM_RefreshValueIndex)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond);

// apply_rebuild after `unions` unions of ids below 10^6 (the table's keys
// and values), then the merge it runs.
void BM_Rebuild(benchmark::State& state) {
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  const std::size_t unions = static_cast<std::size_t>(state.range(1));
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FilledTable f;
    {
      sarvik::ExecutionState es(f.db);
      for (std::size_t i = 0; i < unions; ++i) {
        std::uint32_t a = static_cast<std::uint32_t>((i * 2654435761u) % kOps);
        Value row[3] = {Value(a), Value(static_cast<std::uint32_t>((a + 1) % kOps)), Value(1)};
        es.stage_insert(f.uf, row);
      }
    }
    f.db.merge_all();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    sarvik::TableId tables[] = {f.t};
    f.db.apply_rebuild(f.uf, tables, Value(2));
    total += seconds_since(start);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kOps * state.iterations()) / total);
}
BENCHMARK(BM_Rebuild)->Args({1, 1000})->Args({15, 1000})->Args({1, 100000})->Args({15, 100000})->Unit(benchmark::kMillisecond);

// Rows (k, k * 3, k + 1, 0) for k below `rows`, looked up by keys k and
// k + rows taken at random, as an action's batch lookups run over an
// e-graph's function table.
void BM_BatchLookup(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kBatch = 4096;
  sarvik::SortedWritesTable table(2, 4, std::nullopt, std::vector<sarvik::ColumnId>{}, nullptr);
  {
    std::unique_ptr<sarvik::MutationBuffer> buf = table.new_buffer();
    for (std::size_t k = 0; k < rows; ++k) {
      const auto v = static_cast<std::uint32_t>(k);
      Value row[4] = {Value(v), Value(v * 3), Value(v + 1), Value(0)};
      buf->stage_insert(row);
    }
  }
  sarvik::ExecutionState es;
  table.merge(es);
  std::mt19937 rng(3);
  std::vector<Value> a(kOps);
  std::vector<Value> b(kOps);
  for (std::size_t i = 0; i < kOps; ++i) {
    const auto k = static_cast<std::uint32_t>(rng() % (2 * rows));
    a[i] = Value(k);
    b[i] = Value(k < rows ? k * 3 : k);
  }
  std::uint64_t found = 0;
  for (auto _ : state) {
    for (std::size_t start = 0; start < kOps; start += kBatch) {
      const std::size_t n = std::min(kBatch, kOps - start);
      sarvik::Mask mask(n);
      const sarvik::BatchOperand ops[2] = {sarvik::BatchOperand::column({a.data() + start, n}),
                                           sarvik::BatchOperand::column({b.data() + start, n})};
      sarvik::batch_lookup_detail::Prefetcher<sarvik::SortedWritesTable> ahead(table, mask, ops);
      for (std::size_t i = 0; i < n; ++i) {
        ahead.before(i);
        const Value key[2] = {ops[0].at(i), ops[1].at(i)};
        if (ahead.lookup(i, key, sarvik::ColumnId(2))) ++found;
      }
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kOps));
}
BENCHMARK(BM_BatchLookup)->Arg(1 << 10)->Arg(1 << 14)->Arg(170000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
