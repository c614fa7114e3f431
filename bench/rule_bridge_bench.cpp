// Rule bridge throughput: whole programs through the rule builder, run
// with run_rules to their fixed point, each at 1 and at 15 worker threads
// in the same process:
// - AC saturation of the left-nested sum of n numbers, n = 8, 9, 10;
// - transitive closure of a 1,000-node cycle (10^6 path rows).
// Per case: runs to the fixed point and runs per second, matches per
// second of search, the time split between search-and-apply, merge and
// rebuild, the rows at the end, the process's peak RSS so far, and the
// speed-up from 1 to 15 threads. Passing case names (ac8 ac9 ac10
// closure) runs only those.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/sarvik-bridge/tests/rule_workloads.h"

namespace {

using namespace sarvik_bridge;

double seconds(const sarvik::report::Duration& d) { return static_cast<double>(d.secs()) + d.nanos() * 1e-9; }

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Figures {
  std::size_t iterations = 0;
  std::uint64_t matches = 0;
  double total = 0, search = 0, merge = 0, rebuild = 0;
  std::size_t rows = 0;
  double rss = 0;
};

Figures run(rule_workloads::Program program) {
  BackendEGraph& eg = program.eg;
  Figures f;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto report = eg.run_rules(program.rules);
    if (!report) {
      std::fprintf(stderr, "run failed: %s\n", report.error().display_chain().c_str());
      std::exit(1);
    }
    ++f.iterations;
    const auto& rs = report.value().rule_set_report;
    f.search += seconds(rs.search_and_apply_time);
    f.merge += seconds(rs.merge_time);
    f.rebuild += seconds(report.value().rebuild_time);
    for (const auto& [name, reports] : rs.rule_reports) {
      for (const auto& r : reports) f.matches += r.num_matches;
    }
    if (!report.value().changed()) break;
  }
  f.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (FunctionId func : program.funcs) f.rows += eg.table_size(func);
  f.rss = peak_rss_mib();
  return f;
}

void print(const char* name, std::size_t threads, const Figures& f) {
  std::printf("%-12s %2zu thr  %3zu runs  %8.3f s  %8.1f runs/s  %10.3g matches/s  search %7.3f s  merge %7.3f s  "
              "rebuild %7.3f s  rows %9zu  peak %7.1f MiB\n",
              name, threads, f.iterations, f.total, f.iterations / f.total, f.matches / (f.search > 0 ? f.search : 1),
              f.search, f.merge, f.rebuild, f.rows, f.rss);
}

template <class Make>
void bench_case(const char* name, Make make) {
  Figures one, fifteen;
  {
    sarvik::ScopedThreadCount threads(1);
    one = run(make());
  }
  print(name, 1, one);
  {
    sarvik::ScopedThreadCount threads(15);
    fifteen = run(make());
  }
  print(name, 15, fifteen);
  std::printf("%-12s speed-up 1 -> 15 threads: %.2fx\n", name, one.total / fifteen.total);
  std::fflush(stdout);
}

bool wanted(int argc, char** argv, const char* name) {
  if (argc < 2) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  for (std::uint32_t n : {8u, 9u, 10u}) {
    const std::string name = "ac" + std::to_string(n);
    if (!wanted(argc, argv, name.c_str())) continue;
    bench_case(name.c_str(), [n] { return rule_workloads::ac_saturation(n); });
  }
  if (wanted(argc, argv, "closure")) {
    bench_case("closure", [] { return rule_workloads::cycle_closure(1000); });
  }
  return 0;
}
