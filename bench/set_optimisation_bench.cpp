// Set optimisation on the engine, medians of repeated runs at 1 and 15
// worker threads:
//   (a) one optimize_sets call on {x_0 : q_0 ∈ N; r_0 ∈ M; x_0 := y[r_0]}
//       (the comprehension of flat_map(λq: map(λr: y[r], M), N)) on a fresh
//       instance, and the same steps timed one by one: the instance with its
//       universe and typing layer, the set-optimisation declarations, the
//       focus and the three schedules, extraction with decoding;
//   (b) 10^3 and then 10^4 analysis-universe conversions of
//       sum(map(λj: y[j], filter(λj: j >= i, M))), each with a fresh
//       environment and type table, as detection converts one family at a
//       time;
//   (c) one expression adding 10^3 such sums, converted with one table;
//   (d) the instance's own life: a new empty instance, declaring the
//       analysis universe on it, dropping the declared instance, and 10^4
//       small top-level action commands on it (terms, then unions of two
//       fresh terms), in µs a command.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/ast/tests/set_text.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/schedule_spec.h"
#include "corvane_sarvik/sets/comprehension_term.h"
#include "corvane_sarvik/sets/optimize_sets.h"
#include "corvane_sarvik/sets/set_optimization_rules.h"
#include "corvane_sarvik/simplifier/engine_simplifier.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"

namespace {

using namespace corvane;
using namespace corvane::sarvik_ast;
using namespace corvane::sarvik_ast::set_text;
using Clock = std::chrono::steady_clock;

double seconds_of(const std::function<void()>& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> xs) {
  std::sort(xs.begin(), xs.end());
  return xs[xs.size() / 2];
}

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

LExpr natural(const char* name) {
  ast::Type type = ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural);
  return mk(ast::Expr::make(n::FVar{sym(name), ast::WithType{type, ast::LaTeXMetadata()}}));
}

// The comprehension of flat_map(λq: map(λr: y[r], M), N) as conversion
// builds it, and the facts of its typed placeholders.
std::pair<Comprehension<A>, std::vector<TypeTableEntry<A>>> flat_map_row() {
  const LExpr e =
      flat_map(lam("q", map(lam("r", ast::make_subscript(fv("y"), bv(0))), natural("M"))), natural("N"));
  CVExprTypeTable<A> table;
  auto built = set_expression_to_comprehension<A>(e.inner, ConversionEnv::default_env(), &table);
  must(built.has_value(), "the flat_map row's comprehension");
  return {*built, table.entries()};
}

std::vector<sarvik::Action> actions_of(const std::vector<TypeTableEntry<A>>& facts) {
  std::vector<sarvik::Action> out;
  for (const auto& entry : facts) out.push_back(sarvik_typing::type_of_action(entry));
  return out;
}

void one_call(std::size_t rounds) {
  const auto row = flat_map_row();
  const Comprehension<A>& comprehension = row.first;
  const std::vector<TypeTableEntry<A>>& facts = row.second;
  std::vector<double> whole, setup, declarations, schedules, extraction, saved, dropped;
  for (std::size_t k = 0; k < rounds; ++k) {
    whole.push_back(
        seconds_of([&] { must(sarvik_sets::optimize_sets(comprehension, actions_of(facts)).ok(), "run"); }));
    // The same steps one by one.
    sarvik::EGraph egraph = sarvik::experimental::new_experimental();
    setup.push_back(seconds_of([&] {
      egraph = sarvik::experimental::new_experimental();
      must(sarvik_conversion::declare_analysis_universe(egraph).ok(), "universe");
      must(sarvik_typing::declare_typing_rules(egraph).ok(), "typing");
    }));
    declarations.push_back(
        seconds_of([&] { must(sarvik_sets::declare_set_optimization_program(egraph).ok(), "program"); }));
    // What a per-thread template would cost instead of the set-up: a saved
    // copy of the declared instance and its restoration.
    saved.push_back(seconds_of([&] {
      egraph.push();
      must(egraph.pop().ok(), "pop");
    }));
    using Codec = sarvik_conversion::Term<Comprehension<A>>;
    const sarvik::Expr root = Codec::to_expr(comprehension);
    schedules.push_back(seconds_of([&] {
      std::vector<sarvik::Action> focus;
      focus.push_back(sarvik_typing::insert(sarvik_typing::call("focus", {root})));
      must(sarvik_conversion::run_commands(egraph, std::move(focus)).ok(), "focus");
      must(sarvik_conversion::run_commands(egraph, actions_of(facts)).ok(), "facts");
      for (auto [a, b] : {std::pair{"comprehension", "propagation"}, std::pair{"equate-vars", "remove-identical"}}) {
        std::vector<sarvik::Schedule> runs;
        runs.push_back(sarvik_conversion::schedule_run(a));
        runs.push_back(sarvik_conversion::schedule_run(b));
        std::vector<sarvik::Command> program;
        program.push_back(sarvik::Command::RunSchedule{
            sarvik_conversion::schedule_saturate(sarvik_conversion::schedule_seq(std::move(runs)))});
        must(egraph.run_program(std::move(program)).ok(), a);
      }
      std::vector<sarvik::Command> program;
      program.push_back(sarvik::Command::RunSchedule{
          sarvik_conversion::schedule_saturate(sarvik_conversion::schedule_run("inline-trailing-assignments"))});
      must(egraph.run_program(std::move(program)).ok(), "inline");
    }));
    extraction.push_back(seconds_of([&] {
      auto value = egraph.eval_expr(root);
      must(value.ok(), "eval");
      auto best = egraph.extract_cheapest_term(value.value().first, value.value().second);
      must(best.ok(), "extract");
      must(Codec::from_term(best.value().termdag, best.value().term).ok(), "decode");
    }));
    dropped.push_back(seconds_of([&] { egraph = sarvik::EGraph(); }));
  }
  std::printf("  (a) one call: median %.3f ms; set-up %.3f ms, declarations %.3f ms, "
              "focus and schedules %.3f ms, extraction and decoding %.3f ms, dropping the instance %.3f ms; "
              "a push and pop of the declared instance %.3f ms\n",
              median(whole) * 1e3, median(setup) * 1e3, median(declarations) * 1e3, median(schedules) * 1e3,
              median(extraction) * 1e3, median(dropped) * 1e3, median(saved) * 1e3);
}

void lifecycle(std::size_t rounds) {
  std::vector<double> fresh, universe, dropped;
  for (std::size_t k = 0; k < rounds; ++k) {
    sarvik::EGraph egraph;
    fresh.push_back(seconds_of([&] { egraph = sarvik::experimental::new_experimental(); }));
    universe.push_back(seconds_of([&] { must(sarvik_conversion::declare_analysis_universe(egraph).ok(), "universe"); }));
    dropped.push_back(seconds_of([&] { egraph = sarvik::EGraph(); }));
  }
  constexpr std::size_t kCommands = 10000;
  std::string terms, unions;
  for (std::size_t k = 0; k < kCommands; ++k) {
    terms += "(FVar \"t" + std::to_string(k) + "\")\n";
    unions += "(union (FVar \"a" + std::to_string(k) + "\") (FVar \"b" + std::to_string(k) + "\"))\n";
  }
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  must(sarvik_conversion::declare_analysis_universe(egraph).ok(), "universe");
  const double term_seconds =
      seconds_of([&] { must(egraph.parse_and_run_program(std::nullopt, terms).ok(), "term commands"); });
  const double union_seconds =
      seconds_of([&] { must(egraph.parse_and_run_program(std::nullopt, unions).ok(), "union commands"); });
  std::printf("  (d) new empty instance %.3f ms, analysis universe %.3f ms, dropping it %.3f ms; "
              "%zu term commands %.1f us each, %zu union commands %.1f us each\n",
              median(fresh) * 1e3, median(universe) * 1e3, median(dropped) * 1e3, kCommands,
              term_seconds * 1e6 / kCommands, kCommands, union_seconds * 1e6 / kCommands);
}

// sum(map(λj: y[j], filter(λj: j >= i, M))) with i free.
LExpr family_sum() {
  return sum(map(lam("j", ast::make_subscript(fv("y"), bv(0))),
                 filter(lam("j", compare(ast::ComparisonOp::Geq, bv(0), fv("i"))), natural("M"))));
}

volatile std::uint64_t sink = 0;

double families(std::size_t count) {
  const LExpr e = family_sum();
  return seconds_of([&] {
    for (std::size_t k = 0; k < count; ++k) {
      CVExprTypeTable<A> table;
      auto converted = expression_to_cvexpr<A>(e.inner, ConversionEnv::default_env(), &table);
      sink = sink ^ converted.hash();
    }
  });
}

// One expression adding `count` family sums, one type table for all.
double one_expression(std::size_t count) {
  LExpr e = family_sum();
  for (std::size_t k = 1; k < count; ++k) e = add(std::move(e), family_sum());
  return seconds_of([&] {
    CVExprTypeTable<A> table;
    sink = sink ^ expression_to_cvexpr_deep<A>(e, ConversionEnv::default_env(), &table).hash();
  });
}

struct Sizes {
  std::size_t small = 1'000;
  std::size_t large = 10'000;
  std::size_t sums = 1'000;
};

void run_at(std::size_t threads, std::size_t rounds, const std::optional<Sizes>& sizes) {
  sarvik::ScopedThreadCount count(threads);
  std::printf("%zu worker thread(s):\n", threads);
  one_call(rounds);
  lifecycle(rounds);
  if (!sizes) return;
  // One run each: at the full sizes each takes minutes.
  const double small = families(sizes->small);
  const double large = families(sizes->large);
  const double expression = one_expression(sizes->sums);
  const double per_small = small / static_cast<double>(sizes->small);
  const double per_large = large / static_cast<double>(sizes->large);
  std::printf("  (b) %zu families %.3f s (%.3f ms each), %zu families %.3f s (%.3f ms each, %.2fx)\n", sizes->small,
              small, per_small * 1e3, sizes->large, large, per_large * 1e3, per_large / per_small);
  std::printf("  (c) one expression of %zu sums %.3f s (%.2fx of as many conversions of (b))\n", sizes->sums,
              expression, expression / (static_cast<double>(sizes->sums) * per_large));
}

}  // namespace

// With "one-call", (a) and (d) alone (for profiling); with three numbers, (b) and
// (c) at those sizes instead of 10^3, 10^4 and 10^3.
int main(int argc, char** argv) {
  std::optional<Sizes> sizes = Sizes{};
  if (argc > 1 && std::string(argv[1]) == "one-call") sizes.reset();
  if (argc > 3) sizes = Sizes{std::stoul(argv[1]), std::stoul(argv[2]), std::stoul(argv[3])};
  sarvik_simplifier::install_engine_simplifier();
  for (std::size_t threads : {1u, 15u}) run_at(threads, 101, sizes);
  return 0;
}
