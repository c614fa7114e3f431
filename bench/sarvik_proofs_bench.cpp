// Proof mode against the plain engine: whole programs (declarations,
// facts, saturation) through the command loop in three modes, the default
// e-graph, the term encoding without proofs and the term encoding with
// proofs, at 1 and 15 threads:
// - AC: (Var 1) + ... + (Var 9) under commutativity and associativity;
//   every mode must reach 18,660 Add rows and a root of cost 26;
// - transitive closure over a 1,000-node chain: 499,500 paths.
// Each case times the whole program once and reports its peak resident
// size; the encoded modes also report their time and memory as multiples
// of the plain run of the same workload and thread count (which runs
// first); the pools every thread keeps are emptied before each case. The
// proof cases then time one prove of the workload's largest term,
// (Add (Var 9) (Add (Var 8) ... (Var 1))) or (path 0 999), and count the
// proofs of its store. Each case also splits its rule-set runs' time
// (search and apply, merge, rebuild) into the user's rules, the encoding's
// union-find passes and its view passes (clean-up, rebuild, congruence,
// delete and subsume requests), and counts the runs that changed nothing
// with the time they took: the part of the cost each encoding step adds.
// The same time is also split by phase over every rule set: searching and
// applying, merging the staged writes, and the engine's own rebuild after
// each run that changed something (in the encoding, the rows holding a
// term or a proof that two matches of one run both made).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peak_rss.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-reports/run_report.h"

namespace {

using corvane_bench::peak_rss_mib;
using corvane_bench::reset_peak_rss;
using sarvik::CommandOutput;
using sarvik::EGraph;

enum class Mode : std::int64_t { Plain, TermEncoding, Proofs };
enum class Workload : std::int64_t { Ac, Chain };

constexpr std::int64_t kAcSize = 9;
constexpr std::int64_t kChainLength = 1000;

struct Figures {
  double seconds;
  double peak_mib;
};
// The plain run of each (workload, threads).
std::map<std::pair<std::int64_t, std::int64_t>, Figures>& plain_figures() {
  static std::map<std::pair<std::int64_t, std::int64_t>, Figures> figures;
  return figures;
}

EGraph make(Mode mode) {
  switch (mode) {
    case Mode::Plain:
      return EGraph::make_default();
    case Mode::TermEncoding:
      return EGraph::make_term_encoded(false);
    case Mode::Proofs:
      return EGraph::make_term_encoded(true);
  }
  return EGraph::make_default();
}

std::string ac_program() {
  std::string sum = "(Var 1)";
  for (std::int64_t i = 2; i <= kAcSize; ++i) sum = "(Add " + sum + " (Var " + std::to_string(i) + "))";
  return "(datatype M (Var i64) (Add M M))\n(rewrite (Add a b) (Add b a))\n"
         "(rewrite (Add (Add a b) c) (Add a (Add b c)))\n(let $root " + sum + ")\n"
         "(run-schedule (saturate (run)))\n";
}

std::string chain_program() {
  std::string program =
      "(relation edge (i64 i64))\n(relation path (i64 i64))\n(rule ((edge a b)) ((path a b)))\n"
      "(rule ((path a b) (edge b c)) ((path a c)))\n";
  for (std::int64_t i = 1; i < kChainLength; ++i) {
    program += "(edge " + std::to_string(i - 1) + " " + std::to_string(i) + ")\n";
  }
  return program + "(run-schedule (saturate (run)))\n";
}

// (Add (Var 9) (Add (Var 8) ... (Add (Var 2) (Var 1)))), and the path
// from the chain's first node to its last.
std::string proved_term(Workload workload) {
  if (workload == Workload::Chain) return "(path 0 " + std::to_string(kChainLength - 1) + ")";
  std::string term = "(Var 1)";
  for (std::int64_t i = 2; i <= kAcSize; ++i) term = "(Add (Var " + std::to_string(i) + ") " + term + ")";
  return term;
}

// The outputs of a program, or none with the benchmark skipped.
std::optional<std::vector<CommandOutput>> run(benchmark::State& state, EGraph& egraph, const std::string& program) {
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  if (ran.ok()) return std::move(ran.value());
  state.SkipWithError(ran.error().to_string().c_str());
  return std::nullopt;
}

// The first output of kind T; the encoding's rebuild runs print nothing
// around the ones asked for.
template <class T>
const T* first_output(const std::vector<CommandOutput>& outputs) {
  for (const CommandOutput& output : outputs) {
    if (const T* found = output.get_if<T>()) return found;
  }
  return nullptr;
}

// The same rows in every mode, and the AC root's cost.
// The resident size now. At a case's start it is the part of the case's
// peak that was there before (what earlier cases left resident), about
// 10 MiB whatever ran before: the chain's cases still peak higher after
// the AC ones than in a process of their own, so their memory ratios are
// best read from a run of the chain alone (--benchmark_filter=workload:1/).
double current_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

double seconds_of(const sarvik::report::Duration& duration) {
  return static_cast<double>(duration.secs()) + static_cast<double>(duration.nanos()) * 1e-9;
}

// The time of the named rule sets' runs in the report.
double ruleset_seconds(const sarvik::report::RunReport& report, std::initializer_list<const std::string*> names) {
  double total = 0;
  for (const std::string* name : names) {
    for (const auto* times : {&report.search_and_apply_time_per_ruleset, &report.merge_time_per_ruleset,
                              &report.rebuild_time_per_ruleset}) {
      if (const auto found = times->find(*name); found != times->end()) total += seconds_of(found->second);
    }
  }
  return total;
}

// The time of one phase over every rule set of the report.
double phase_seconds(const sarvik::report::NamedMap<sarvik::report::Duration>& times) {
  double total = 0;
  for (const auto& [name, duration] : times) total += seconds_of(duration);
  return total;
}

// Where the rule-set runs spent their time: user rules, union-find
// passes, view passes, the runs that changed nothing, and per phase.
void report_run_split(benchmark::State& state, const EGraph& egraph) {
  const sarvik::report::RunReport& report = egraph.overall_report();
  state.counters["search_s"] = phase_seconds(report.search_and_apply_time_per_ruleset);
  state.counters["merge_s"] = phase_seconds(report.merge_time_per_ruleset);
  state.counters["rebuild_s"] = phase_seconds(report.rebuild_time_per_ruleset);
  const std::string user;
  state.counters["user_rules_s"] = ruleset_seconds(report, {&user});
  if (egraph.proof_state().term_encoding) {
    const sarvik::ProofNames& n = egraph.proof_state().names;
    state.counters["uf_passes_s"] = ruleset_seconds(report, {&n.parent, &n.single_parent, &n.uf_function_index});
    state.counters["view_passes_s"] =
        ruleset_seconds(report, {&n.rebuilding, &n.rebuilding_cleanup, &n.delete_subsume_ruleset});
  }
  double idle_seconds = 0;
  std::size_t idle_runs = 0;
  for (const auto& iteration : report.iterations) {
    if (iteration->changed()) continue;
    ++idle_runs;
    idle_seconds += seconds_of(iteration->rule_set_report.search_and_apply_time) +
                    seconds_of(iteration->rule_set_report.merge_time) + seconds_of(iteration->rebuild_time);
  }
  state.counters["idle_runs"] = static_cast<double>(idle_runs);
  state.counters["idle_runs_s"] = idle_seconds;
}

bool check_results(benchmark::State& state, EGraph& egraph, Workload workload) {
  const bool ac = workload == Workload::Ac;
  const std::string checks = ac ? "(print-size Add)\n(extract $root)\n" : "(print-size path)\n";
  const auto outputs = run(state, egraph, checks);
  if (!outputs) return false;
  const auto* size = first_output<CommandOutput::PrintFunctionSize>(*outputs);
  const std::size_t expected = ac ? 18660 : 499500;
  if (size == nullptr || size->rows != expected) {
    state.SkipWithError(("rows: " + (size == nullptr ? std::string("none") : std::to_string(size->rows))).c_str());
    return false;
  }
  if (!ac) return true;
  const auto* best = first_output<CommandOutput::ExtractBest>(*outputs);
  if (best == nullptr || best->cost != 26) {
    state.SkipWithError(("root cost: " + (best == nullptr ? std::string("none") : std::to_string(best->cost))).c_str());
    return false;
  }
  return true;
}

void BM_ProofModes(benchmark::State& state) {
  const auto workload = static_cast<Workload>(state.range(0));
  const auto mode = static_cast<Mode>(state.range(1));
  const std::int64_t thread_count = state.range(2);
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(thread_count));
  const std::string program = workload == Workload::Ac ? ac_program() : chain_program();
  for (auto _ : state) {
    // The worker threads' pools keep the last case's temporaries, up to
    // their budgets (a dropped database frees only the dropping thread's):
    // freed here, between cases, where no engine task runs, so each case's
    // peak is its own and not the largest case's before it.
    sarvik::PoolSet::clear_all_threads();
    reset_peak_rss();
    state.counters["start_rss_MiB"] = current_rss_mib();
    const auto start = std::chrono::steady_clock::now();
    EGraph egraph = make(mode);
    if (!run(state, egraph, program)) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = peak_rss_mib();
    state.SetIterationTime(seconds);
    state.counters["iterations"] = static_cast<double>(egraph.overall_report().iterations.size());
    state.counters["peak_rss_MiB"] = peak;
    report_run_split(state, egraph);
    if (!check_results(state, egraph, workload)) return;
    const auto key = std::make_pair(state.range(0), thread_count);
    if (mode == Mode::Plain) {
      plain_figures()[key] = {seconds, peak};
    } else if (const auto plain = plain_figures().find(key); plain != plain_figures().end()) {
      state.counters["time_x_plain"] = seconds / plain->second.seconds;
      state.counters["rss_x_plain"] = peak / plain->second.peak_mib;
    }
    if (mode != Mode::Proofs) continue;
    const auto prove_start = std::chrono::steady_clock::now();
    const auto proved = run(state, egraph, "(prove " + proved_term(workload) + ")\n");
    if (!proved) return;
    state.counters["prove_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - prove_start).count();
    const auto* answer = first_output<CommandOutput::ProveExists>(*proved);
    if (answer == nullptr) {
      state.SkipWithError("prove gave no proof");
      return;
    }
    state.counters["proofs"] = static_cast<double>(answer->proof_store.proof_count());
  }
}
// Plain first in each workload, so the encoded modes find its figures.
BENCHMARK(BM_ProofModes)
    ->ArgsProduct({{static_cast<std::int64_t>(Workload::Ac), static_cast<std::int64_t>(Workload::Chain)},
                   {static_cast<std::int64_t>(Mode::Plain), static_cast<std::int64_t>(Mode::TermEncoding),
                    static_cast<std::int64_t>(Mode::Proofs)},
                   {1, 15}})
    ->ArgNames({"workload", "mode", "threads"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
