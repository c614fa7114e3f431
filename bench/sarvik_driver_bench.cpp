// Whole programs through the e-graph's command loop, each saturated by
// `(run-schedule (saturate (run)))`, at 1, 2, 4, 8 and 15 threads:
// - AC: the sum (Var 1) + ... + (Var N) under commutativity and
//   associativity, N = 8..12; the Add table must reach 3^N - 2^(N+1) + 1
//   rows and the root's cheapest term must cost 3N - 1 (its extraction
//   time is the counter extract_ms);
// - transitive closure over a 1,000-node chain (499,500 paths, about
//   1,000 iterations) and over 100 chains of 100 nodes (495,000 paths,
//   about 100 iterations, so the per-iteration cost shows);
// - an iteration that derives nothing: one step of the closure's rules
//   over 1,000 saturated chains of 46 nodes (1,080,000 rows), so only
//   the fixed cost of an iteration is timed;
// - 10^4 small top-level action commands in one program, `(R k)` or
//   `(union (Num 2k) (Num 2k+1))`, each a one-off rule run of its own; the
//   counter us_per_command is what one command costs, its parsing
//   included;
// - a small run on the analysis universe (170 tables and the 22 universe
//   rules): push, one small expression, a 3-iteration run of the universe
//   rules, the extraction of that expression, pop; the counter us_per_run
//   is what one such run costs, which should follow the tables it touched,
//   not the tables declared;
// - many rules on a small instance: 300 join rules over 30 relations, a
//   push, six facts, 8 runs of the rules and a pop (us_per_run), which is
//   mostly the fixed cost of a rule that finds nothing new;
// - one rule without query holding n = 10^3, 10^4, 10^5 actions, built as
//   values the way a host enters a batch of shared-node terms (a `let` per
//   node, nested constructor calls over earlier lets, a `set` now and
//   then), declared and run once; the counter us_per_action is the whole
//   road of one action: checking, lowering, translation and the run. With
//   sources=1 a quarter of the actions set a one-element set through the
//   `set-of` primitive, as a host's source facts do.
// Only the saturation (or the step) is timed; counters give the
// iterations, rows and the case's peak resident size (peak_rss_MiB), and
// a saturation's counters split its time into the rule sets' search and
// apply, their merges and the rebuilds (search_ms, merge_ms, rebuild_ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "corvane_sarvik/term/universe.h"
#include "peak_rss.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/sarvik-ast/command.h"

namespace {

using corvane_bench::peak_rss_mib;
using corvane_bench::reset_peak_rss;
using sarvik::EGraph;

constexpr std::int64_t kThreadCounts[] = {1, 2, 4, 8, 15};

bool run(benchmark::State& state, EGraph& egraph, const std::string& program) {
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  if (ran.ok()) return true;
  state.SkipWithError(ran.error().to_string().c_str());
  return false;
}

bool pop(benchmark::State& state, EGraph& egraph) {
  auto popped = egraph.pop();
  if (popped.ok()) return true;
  state.SkipWithError(popped.error().to_string().c_str());
  return false;
}

std::size_t rows(const EGraph& egraph, const std::string& function) {
  return egraph.backend().table_size(egraph.functions().at(function).backend_id);
}

double milliseconds_of(const sarvik::report::Duration& duration) {
  return static_cast<double>(duration.secs()) * 1e3 + static_cast<double>(duration.nanos()) * 1e-6;
}

// Runs `setup`, then times the saturation; the iterations and the rows of
// `function` become counters. False (the benchmark skipped) on an error.
bool saturate(benchmark::State& state, EGraph& egraph, const std::string& setup, const std::string& function) {
  state.PauseTiming();
  if (!run(state, egraph, setup)) return false;
  state.ResumeTiming();
  if (!run(state, egraph, "(run-schedule (saturate (run)))")) return false;
  state.PauseTiming();
  const sarvik::report::RunReport& report = egraph.overall_report();
  state.counters["iterations"] = static_cast<double>(report.iterations.size());
  state.counters["rows"] = static_cast<double>(rows(egraph, function));
  // Where the saturation's time went, so that a slow case names its phase.
  double search = 0;
  double merge = 0;
  double rebuild = 0;
  for (const auto& iteration : report.iterations) {
    search += milliseconds_of(iteration->rule_set_report.search_and_apply_time);
    merge += milliseconds_of(iteration->rule_set_report.merge_time);
    rebuild += milliseconds_of(iteration->rebuild_time);
  }
  state.counters["search_ms"] = search;
  state.counters["merge_ms"] = merge;
  state.counters["rebuild_ms"] = rebuild;
  return true;
}

std::uint64_t ac_rows(std::int64_t n) {
  std::uint64_t three = 1;
  std::uint64_t two = 1;
  for (std::int64_t i = 0; i < n; ++i) three *= 3;
  for (std::int64_t i = 0; i <= n; ++i) two *= 2;
  return three - two + 1;
}

void BM_AcSaturation(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(1)));
  std::string sum = "(Var 1)";
  for (std::int64_t i = 2; i <= n; ++i) sum = "(Add " + sum + " (Var " + std::to_string(i) + "))";
  const std::string setup =
      "(datatype M (Var i64) (Add M M))\n(rewrite (Add a b) (Add b a))\n"
      "(rewrite (Add (Add a b) c) (Add a (Add b c)))\n(let $root " + sum + ")\n";
  reset_peak_rss();
  for (auto _ : state) {
    EGraph egraph = EGraph::make_default();
    if (!saturate(state, egraph, setup, "Add")) return;
    if (rows(egraph, "Add") != ac_rows(n)) {
      state.SkipWithError(("Add has " + std::to_string(rows(egraph, "Add")) + " rows, not " +
                           std::to_string(ac_rows(n))).c_str());
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    auto root = egraph.eval_expr(sarvik::prelude::var("$root"));
    if (!root.ok()) {
      state.SkipWithError(root.error().to_string().c_str());
      return;
    }
    auto term = egraph.extract_cheapest_term(root.value().first, root.value().second);
    const auto took = std::chrono::steady_clock::now() - start;
    if (!term.ok()) {
      state.SkipWithError(term.error().to_string().c_str());
      return;
    }
    if (term.value().cost != static_cast<std::uint64_t>(3 * n - 1)) {
      state.SkipWithError(("root cost " + std::to_string(term.value().cost)).c_str());
      return;
    }
    state.counters["extract_ms"] = std::chrono::duration<double, std::milli>(took).count();
    state.counters["peak_rss_MiB"] = peak_rss_mib();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AcSaturation)
    ->ArgsProduct({{8, 9, 10, 11, 12}, {std::begin(kThreadCounts), std::end(kThreadCounts)}})
    ->ArgNames({"N", "threads"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// `chains` chains of `length` nodes each.
std::string closure_program(std::int64_t chains, std::int64_t length) {
  std::string program =
      "(relation edge (i64 i64))\n(relation path (i64 i64))\n(rule ((edge a b)) ((path a b)))\n"
      "(rule ((path a b) (edge b c)) ((path a c)))\n";
  for (std::int64_t c = 0; c < chains; ++c) {
    for (std::int64_t i = 1; i < length; ++i) {
      const std::int64_t node = c * length + i;
      program += "(edge " + std::to_string(node - 1) + " " + std::to_string(node) + ")\n";
    }
  }
  return program;
}

std::uint64_t closure_rows(std::int64_t chains, std::int64_t length) {
  return static_cast<std::uint64_t>(chains * length * (length - 1) / 2);
}

bool check_closure(benchmark::State& state, const EGraph& egraph, std::uint64_t expected) {
  if (rows(egraph, "path") == expected) return true;
  state.SkipWithError(("path has " + std::to_string(rows(egraph, "path")) + " rows, not " +
                       std::to_string(expected)).c_str());
  return false;
}

void BM_TransitiveClosure(benchmark::State& state) {
  const std::int64_t chains = state.range(0);
  const std::int64_t length = state.range(1);
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(2)));
  const std::string setup = closure_program(chains, length);
  const std::uint64_t expected = closure_rows(chains, length);
  reset_peak_rss();
  for (auto _ : state) {
    EGraph egraph = EGraph::make_default();
    if (!saturate(state, egraph, setup, "path")) return;
    if (!check_closure(state, egraph, expected)) return;
    state.counters["peak_rss_MiB"] = peak_rss_mib();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TransitiveClosure)
    ->ArgsProduct({{1}, {1000}, {std::begin(kThreadCounts), std::end(kThreadCounts)}})
    ->ArgsProduct({{100}, {100}, {std::begin(kThreadCounts), std::end(kThreadCounts)}})
    ->ArgNames({"chains", "length", "threads"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One step of the closure's rules once they are saturated: it matches the
// new rows of no table, so it derives nothing, and what it costs is the
// iteration's fixed cost on a database of about 10^6 rows.
void BM_EmptyIteration(benchmark::State& state) {
  constexpr std::int64_t kChains = 1000;
  constexpr std::int64_t kLength = 46;
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  // The edges come from a file: as 45,000 top-level facts each would be a
  // rule run of its own.
  const std::filesystem::path edges =
      std::filesystem::temp_directory_path() / ("sarvik_driver_bench_edges_" + std::to_string(getpid()) + ".tsv");
  {
    std::ofstream out(edges);
    for (std::int64_t c = 0; c < kChains; ++c) {
      for (std::int64_t i = 1; i < kLength; ++i) out << c * kLength + i - 1 << '\t' << c * kLength + i << '\n';
    }
  }
  EGraph egraph = EGraph::make_default();
  const bool loaded = run(state, egraph, closure_program(0, 0) + "(input edge \"" + edges.string() + "\")\n");
  std::filesystem::remove(edges);
  if (!loaded) return;
  if (!run(state, egraph, "(run-schedule (saturate (run)))")) return;
  if (!check_closure(state, egraph, closure_rows(kChains, kLength))) return;
  for (auto _ : state) {
    auto stepped = egraph.step_rules("", sarvik::Span::code());
    if (!stepped.ok()) {
      state.SkipWithError(stepped.error().to_string().c_str());
      return;
    }
    if (stepped.value().updated) {
      state.SkipWithError("the step derived something");
      return;
    }
  }
  state.counters["rows"] = static_cast<double>((rows(egraph, "path") + rows(egraph, "edge")));
}
BENCHMARK(BM_EmptyIteration)
    ->ArgsProduct({{std::begin(kThreadCounts), std::end(kThreadCounts)}})
    ->ArgNames({"threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The program of 10^4 top-level actions: inserts into a relation (kind 0)
// or unions of two fresh constructor terms (kind 1), so that each union
// moves one row and the figure is the command's own cost.
std::string action_commands_program(std::int64_t kind, std::int64_t commands) {
  std::string program = "(datatype Math (Num i64))\n(relation R (i64))\n";
  for (std::int64_t k = 0; k < commands; ++k) {
    program += kind == 0 ? "(R " + std::to_string(k) + ")\n"
                         : "(union (Num " + std::to_string(2 * k) + ") (Num " + std::to_string(2 * k + 1) + "))\n";
  }
  return program;
}

void BM_ActionCommands(benchmark::State& state) {
  constexpr std::int64_t kCommands = 10000;
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(1)));
  const std::string program = action_commands_program(state.range(0), kCommands);
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      EGraph egraph = EGraph::make_default();
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      if (!run(state, egraph, program)) return;
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["us_per_command"] =
      seconds * 1e6 / static_cast<double>(kCommands) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ActionCommands)
    ->ArgsProduct({{0, 1}, {1, 15}})
    ->ArgNames({"union", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Times `runs` rounds of push, `round`, pop on a kept instance per
// iteration and reports the mean microseconds a round as us_per_run; a
// round that fails has already skipped the benchmark.
template <class Round>
void time_kept_rounds(benchmark::State& state, EGraph& egraph, int runs, Round round) {
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < runs; ++k) {
      egraph.push();
      if (!round()) return;
      if (!pop(state, egraph)) return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_run"] = seconds * 1e6 / runs / static_cast<double>(state.iterations());
}

// What a LaTeX simplification or a detection pass does on a kept instance:
// a saved state, one expression, a short schedule, its extraction, and the
// state restored.
void BM_SmallRunOnUniverse(benchmark::State& state) {
  constexpr int kRuns = 200;
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  EGraph egraph = sarvik::experimental::new_experimental();
  auto declared = corvane::sarvik_conversion::declare_analysis_universe(egraph);
  if (!declared.ok()) {
    state.SkipWithError(declared.error().message().c_str());
    return;
  }
  const std::string program =
      "(let $e (Bin (FVar \"x\") (BAdd ) (Bin (FVar \"y\") (BMul ) (Scalar 2.0))))\n"
      "(run-schedule (repeat 3 (run universe_rules)))\n";
  time_kept_rounds(state, egraph, kRuns, [&] {
    if (!run(state, egraph, program)) return false;
    auto root = egraph.eval_expr(sarvik::prelude::var("$e"));
    if (!root.ok()) {
      state.SkipWithError(root.error().to_string().c_str());
      return false;
    }
    auto term = egraph.extract_cheapest_term(root.value().first, root.value().second);
    if (!term.ok()) {
      state.SkipWithError(term.error().to_string().c_str());
      return false;
    }
    return true;
  });
}
BENCHMARK(BM_SmallRunOnUniverse)
    ->ArgsProduct({{1, 15}})
    ->ArgNames({"threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Many rules on a small instance, as a detection pass has them: 300 join
// rules over 30 relations, declared once; each timed run pushes, adds six
// facts, runs the rules 8 times and pops. Most rules find no new rows in
// most iterations, so the counter us_per_run is mostly their fixed cost.
std::string many_rules_program() {
  constexpr int kRelations = 30;
  constexpr int kRules = 300;
  std::string program;
  for (int r = 0; r < kRelations; ++r) program += "(relation R" + std::to_string(r) + " (i64 i64))\n";
  for (int k = 0; k < kRules; ++k) {
    program += "(rule ((R" + std::to_string(k % kRelations) + " a b) (R" + std::to_string((7 * k + 1) % kRelations) +
               " b c)) ((R" + std::to_string((13 * k + 2) % kRelations) + " a c)))\n";
  }
  return program;
}

void BM_ManyRulesSmallRun(benchmark::State& state) {
  constexpr int kRuns = 50;
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(0)));
  EGraph egraph = EGraph::make_default();
  if (!run(state, egraph, many_rules_program())) return;
  const std::string program =
      "(R0 1 2)\n(R1 2 3)\n(R8 3 4)\n(R2 4 5)\n(R15 5 1)\n(R22 2 4)\n(run-schedule (repeat 8 (run)))\n";
  time_kept_rounds(state, egraph, kRuns, [&] { return run(state, egraph, program); });
}
BENCHMARK(BM_ManyRulesSmallRun)
    ->ArgsProduct({{1, 15}})
    ->ArgNames({"threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Node k of the batch: a leaf, or a constructor over earlier nodes (the
// one before it and one further back, so subterms are shared), sometimes
// with a nested call of its own; every eighth action sets a weight. With
// `sources`, every eighth action from the fourth on instead sets the node
// before it a one-element set of sources, as a host records where each
// term came from: `(set (sources v) (set-of (Source "c" v)))`.
sarvik::Action batch_action(std::int64_t k, bool sources) {
  using sarvik::prelude::call;
  using sarvik::prelude::int_lit;
  using sarvik::prelude::var;
  // The nearest let at or before i: sets bind nothing.
  const auto is_set = [sources](std::int64_t i) { return i % 8 == 7 || (sources && i % 8 == 3); };
  const auto node = [&](std::int64_t i) { return var("v" + std::to_string(is_set(i) ? i - 1 : i)); };
  const sarvik::Span span = sarvik::Span::code();
  if (k % 8 == 7) return sarvik::Action::SetNode{span, "weight", {node(k - 1)}, int_lit(k)};
  if (is_set(k)) {
    sarvik::Expr source = call("Source", {sarvik::Expr::lit(span, sarvik::Literal::string("c")), node(k - 1)});
    return sarvik::Action::SetNode{span, "sources", {node(k - 1)}, call("set-of", {std::move(source)})};
  }
  sarvik::Expr value = call("Leaf", {int_lit(k)});
  switch (k < 8 ? 0 : k % 4) {
    case 1:
      value = call("Add", {node(k - 1), call("Num", {int_lit(k)})});
      break;
    case 2:
      value = call("Mul", {node(k - 2), node(k / 2)});
      break;
    case 3:
      value = call("Pair", {call("Add", {node(k - 1), node(k - 5)}),
                            call("Name", {sarvik::Expr::lit(span, sarvik::Literal::string("s"))})});
      break;
    default:
      break;
  }
  return sarvik::Action::LetNode{span, "v" + std::to_string(k), std::move(value)};
}

// What the action benchmarks declare before they enter their actions.
constexpr const char* kBatchDeclarations =
    "(datatype M (Leaf i64) (Num i64) (Name String) (Add M M) (Mul M M) (Pair M M))\n"
    "(function weight (M) i64 :merge (max old new))\n"
    "(datatype Src (Source String M))\n"
    "(sort Sources (Set Src))\n"
    "(function sources (M) Sources :merge (set-union old new))\n";

std::vector<sarvik::Action> batch_actions(std::int64_t n, bool sources) {
  std::vector<sarvik::Action> actions;
  actions.reserve(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) actions.push_back(batch_action(k, sources));
  return actions;
}

// Times `enter` over the benchmark's actions on a fresh instance each
// iteration: `prepare` turns the actions into its input untimed, and
// `enter` returns an error text, if any.
template <class Prepare, class Enter>
void time_actions(benchmark::State& state, Prepare&& prepare, Enter&& enter) {
  const std::int64_t n = state.range(0);
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(1)));
  const bool sources = state.range(2) != 0;
  double seconds = 0;
  reset_peak_rss();
  for (auto _ : state) {
    state.PauseTiming();
    {
      EGraph egraph = EGraph::make_default();
      if (!run(state, egraph, kBatchDeclarations)) return;
      auto input = prepare(batch_actions(n, sources));
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      std::optional<std::string> error = enter(egraph, input);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.PauseTiming();
      if (error) {
        state.SkipWithError(error->c_str());
        return;
      }
      state.counters["weights"] = static_cast<double>(rows(egraph, "weight"));
      state.counters["sources"] = static_cast<double>(rows(egraph, "sources"));
    }
    state.ResumeTiming();
  }
  state.counters["us_per_action"] = seconds * 1e6 / static_cast<double>(n) / static_cast<double>(state.iterations());
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_ActionBatchRule(benchmark::State& state) {
  time_actions(
      state,
      [](std::vector<sarvik::Action> actions) {
        const sarvik::Span span = sarvik::Span::code();
        std::vector<sarvik::Command> program;
        program.push_back(sarvik::Command::AddRuleset{span, "batch"});
        program.push_back(sarvik::Command::Rule{sarvik::Rule{span, std::move(actions), {}, "batch", "batch"}});
        program.push_back(
            sarvik::Command::RunSchedule{sarvik::Schedule::run(span, sarvik::RunConfig{"batch", std::nullopt})});
        return program;
      },
      [](EGraph& egraph, std::vector<sarvik::Command>& program) -> std::optional<std::string> {
        auto ran = egraph.run_program(std::move(program));
        if (!ran.ok()) return ran.error().to_string();
        return std::nullopt;
      });
}
BENCHMARK(BM_ActionBatchRule)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 15}, {0, 1}})
    ->ArgNames({"actions", "threads", "sources"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same actions entered as ground facts, straight into the tables: no
// rule to check, lower, translate and run.
void BM_GroundActions(benchmark::State& state) {
  time_actions(
      state, [](std::vector<sarvik::Action> actions) { return actions; },
      [](EGraph& egraph, const std::vector<sarvik::Action>& actions) -> std::optional<std::string> {
        auto entered = egraph.enter_ground_actions(actions);
        if (!entered.ok()) return entered.error().to_string();
        if (!entered.value()) return "the ground road refused the actions";
        return std::nullopt;
      });
}
BENCHMARK(BM_GroundActions)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 15}, {0, 1}})
    ->ArgNames({"actions", "threads", "sources"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
