// Delayed-container benchmarks. Time comes from Google Benchmark; the
// counter peak_MiB is how far the process's peak resident size rose during
// the timed runs above what was resident before them (Linux: the peak is
// reset through /proc/self/clear_refs before each benchmark). Inputs
// prepared inside the loop (outside the timing) count towards the peak.
//
//   storage_build_read/row_major   10^7 doubles moved into numeric storage,
//                                  a delayed array over it, every element read
//   storage_build_read/transposed  the same read through a transposed view
//                                  (select-free: an element function that swaps
//                                  the two index components)
//   dict_build/int_keys            10^6 prepared (integer key, value) entries
//   dict_build/int_str_keys        10^6 (integer, string) tuple keys
//   dict_lookup                    10^6 lookups (contains_key, then get)
//   dict_clone                     one clone of a 10^6-entry dictionary
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>
#include <vector>

#include "corvane_model/delayed_dict.h"
#include "corvane_model/element_value.h"
#include "corvane_model/numeric_storage.h"

namespace {

using namespace corvane;
using namespace corvane::model;

long read_status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return 0;
}

// Resets the peak resident size to the current one; false where the
// kernel does not offer it.
bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out.flush());
}

class PeakMemory {
 public:
  // Freed memory goes back to the system first, so that what an earlier
  // benchmark left in the allocator does not hide this one's growth.
  PeakMemory() : ok_((malloc_trim(0), reset_peak())), base_kb_(read_status_kb("VmRSS")) {}
  void report(benchmark::State& state) const {
    if (!ok_) return;
    state.counters["peak_MiB"] = static_cast<double>(read_status_kb("VmHWM") - base_kb_) / 1024.0;
  }

 private:
  bool ok_;
  long base_kb_;
};

constexpr std::uint64_t kRows = 1000;
constexpr std::uint64_t kCols = 10000;

void storage_build_read(benchmark::State& state) {
  const bool transposed = state.range(0) == 1;
  PeakMemory peak;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> data(kRows * kCols);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<double>(i);
    state.ResumeTiming();
    auto storage = NumericStorage::floats({kRows, kCols}, std::move(data));
    auto array = from_owned_array(std::move(storage).value());
    if (transposed) {
      array = DelayedArray<ElementValue>::from_fn({kCols, kRows}, [inner = array.element_fn()](IndexView i) {
        const std::uint64_t swapped[2] = {i[1], i[0]};
        return inner->call(swapped);
      });
    }
    double sum = 0;
    array.for_each([&](ElementValue&& e) { sum += std::get<ast::Number>(e.v).as_double(); });
    benchmark::DoNotOptimize(sum);
  }
  peak.report(state);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows * kCols));
}
BENCHMARK(storage_build_read)->Arg(0)->Arg(1)->ArgNames({"transposed"})->Unit(benchmark::kMillisecond);

constexpr int kEntries = 1'000'000;

std::vector<std::pair<DictKey, ElementValue>> prepared(bool tuple_keys) {
  std::vector<std::pair<DictKey, ElementValue>> entries;
  entries.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    DictKey k = tuple_keys ? DictKey::tuple({PrimValue::integer(i), PrimValue::string("k" + std::to_string(i % 97))})
                           : DictKey::prim(PrimValue::integer(i));
    entries.emplace_back(std::move(k), ElementValue::scalar(ast::Number(i * 0.5)));
  }
  return entries;
}

void dict_build(benchmark::State& state) {
  const bool tuple_keys = state.range(0) == 1;
  PeakMemory peak;
  for (auto _ : state) {
    state.PauseTiming();
    auto entries = prepared(tuple_keys);
    state.ResumeTiming();
    auto dict = DelayedDict<ElementValue>::from_map(dict_map_from_entries(std::move(entries)));
    benchmark::DoNotOptimize(dict.size());
  }
  peak.report(state);
}
BENCHMARK(dict_build)->Arg(0)->Arg(1)->ArgNames({"tuple_keys"})->Unit(benchmark::kMillisecond);

void dict_lookup(benchmark::State& state) {
  auto dict = DelayedDict<ElementValue>::from_map(dict_map_from_entries(prepared(false)));
  std::vector<DictKey> keys;
  keys.reserve(kEntries);
  for (std::int64_t i = 0; i < kEntries; ++i) keys.push_back(DictKey::prim(PrimValue::integer((i * 7919) % kEntries)));
  PeakMemory peak;
  for (auto _ : state) {
    double sum = 0;
    for (const DictKey& k : keys)
      if (dict.contains_key(k)) sum += std::get<ast::Number>(dict.get(k).v).as_double();
    benchmark::DoNotOptimize(sum);
  }
  peak.report(state);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
}
BENCHMARK(dict_lookup)->Unit(benchmark::kMillisecond);

void dict_clone(benchmark::State& state) {
  auto dict = DelayedDict<ElementValue>::from_map(dict_map_from_entries(prepared(false)));
  PeakMemory peak;
  for (auto _ : state) {
    auto copy = dict.clone();
    benchmark::DoNotOptimize(copy.size());
  }
  peak.report(state);
}
BENCHMARK(dict_clone)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
