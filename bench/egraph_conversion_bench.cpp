// The road of a model expression through the e-graph, stage by stage, for
// a sum of 10^6 terms in its two shapes: the left-deep chain a Python loop
// `e = e + x[i]` builds (argument 0) and one `sum` over a 10^6-element
// list (argument 1). Stages:
// - IntoNodes: the user-phase expression into analysis-universe nodes;
// - IntoNodesTyped: the same tree with every node typed, recording the
//   type table;
// - Encode: the nodes as one engine expression;
// - AddExtract: a fresh analysis-universe instance (declared outside the
//   timing) takes the expression and gives back its cheapest term, at 1
//   and 15 worker threads (second argument), on 10^4 to 10^6 terms
//   (third);
// - Decode: the extracted term back into nodes;
// - Back: the nodes back into a model expression;
// - RowSteps: detection's 10^4 rows x[i, 0] + x[i, 1] + x[i, 2] == 1,
//   converted, and written as steps (below).
// Each case but RowSteps reports ns_per_node over the model expression's
// nodes (4n - 1 for the chain, 3n + 2 for the list, n terms) and
// rss_rise_MiB, the peak resident size during the stage above what the
// process held before it.
//
// AddExtract also reports add_ns_per_node, the adding half.
//
// Measured (RelWithDebInfo, on the shared 15-core machine at a load
// average of 7 to 15), ns a node and peak RSS rise, chain / list:
//   IntoNodes        425 / 223 ns     854 / 267 MiB
//   IntoNodesTyped  1060 / 592 ns    1242 / 549 MiB
//   Encode           548 / 334 ns    1251 / 809 MiB
//   AddExtract, 1 thread, 10^4 / 10^5 / 10^6 terms of the chain:
//                    2.2 / 2.7 / 4.4 us    18 / 158 / 1535 MiB
//   AddExtract, 10^6 terms, 1 and 15 threads:
//                    4.4 and 4.4 / 5.5 and 4.9 us   1535 and 1601 / 1607 and 1655 MiB
//   Decode           424 / 405 ns     655 / 266 MiB
//   Back             343 / 110 ns     899 / 213 MiB
// Every engine-free stage is within 1 us a node, the typed conversion
// only just, and figures move by a quarter with the load. perf gives a
// third of the typed conversion to the type table's probes (one a node for
// types without expressions, two otherwise, since converting such a type
// may record entries in between) and much of the rest to environment
// copies and allocation. Encoding is the allocation of the engine's
// expression nodes; each carried a code span of its own, a record and a
// copy of the file name, until the encoders shared one a place (2349 MiB
// and 998 ns a node before).
//
// Adding a closed term of constructors writes its rows directly, without
// the one-off rule it went through before (13 to 15 us a node and 8 KB a
// term of the chain at 10^4 to 10^5, 800 MiB at 10^5: translating a step a
// call, binding a column of 128 slots a variable and running it), and is
// now about 1 to 2 us a node: the sort walk, the names drawn for the rule
// it no longer builds, and the staged rows. Extraction is the rest, about
// 3 us a node at 10^6, growing with the term as its tables leave the cache:
// the relaxation's queue and row readers, the term store's deduplication
// and the cost entries (by id where a sort's e-classes fill their range of
// ids). Extra threads do not help a single term.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/expr.h"
#include "corvane_sarvik/ast/conversion_env.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/ast/type_table.h"
#include "corvane_sarvik/cvexpr_to_expression.h"
#include "corvane_sarvik/node_decoding.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/shared_node_encoding.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/tests/term_store.h"
#include "peak_rss.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "support/deep_stack.h"

namespace {

namespace ast = corvane::ast;
namespace sa = corvane::sarvik_ast;
namespace sc = corvane::sarvik_conversion;
using corvane_bench::peak_rss_mib;
using corvane_bench::reset_peak_rss;
using A = sa::AnalysisUniverse;

constexpr std::size_t kTerms = 1'000'000;
// The engine's stage also runs on smaller sums, to show how its cost a
// node grows with the term.
constexpr std::int64_t kEngineTerms = 100'000;

double rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

// The nodes of the model expression of each shape.
std::size_t node_count(bool list, std::size_t terms) { return list ? 3 * terms + 2 : 4 * terms - 1; }

// x[i] + ... as the model holds it; `typed` gives every node a float type,
// as inference leaves it.
ast::LExpr sum_expression(bool list, bool typed, std::size_t terms = kTerms) {
  auto ext = [&]() -> ast::Extension {
    if (!typed) return ast::LaTeXMetadata();
    return ast::WithType{ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Float), ast::LaTeXMetadata()};
  };
  const ast::LExpr x(ast::Expr::make(ast::node::FVar{corvane::Symbol::intern("x"), ext()}));
  auto term = [&](std::size_t i) {
    ast::LExpr index(ast::Expr::make(ast::node::Literal{
        ast::Located<ast::Literal>(ast::Literal::integer(static_cast<std::int64_t>(i)), {}), ext()}));
    return ast::LExpr(ast::Expr::make(
        ast::node::Subscript{x, ast::Located<std::vector<ast::LExpr>>({std::move(index)}), ext()}));
  };
  if (list) {
    std::vector<ast::LExpr> elements_of;
    elements_of.reserve(terms);
    for (std::size_t i = 0; i < terms; ++i) elements_of.push_back(term(i));
    ast::LExpr elements(ast::Expr::make(ast::node::List{std::move(elements_of), ext()}));
    return ast::LExpr(ast::Expr::make(ast::node::OverloadedNumericFold{
        ast::Located<ast::OverloadedFoldOp>(ast::OverloadedFoldOp::Sum), std::move(elements), ext()}));
  }
  ast::LExpr e = term(0);
  for (std::size_t i = 1; i < terms; ++i) {
    e = ast::LExpr(ast::Expr::make(ast::node::OverloadedBinaryNumeric{
        ast::Located<ast::BinaryNumericOp>(ast::BinaryNumericOp::Add), std::move(e), term(i), ext()}));
  }
  return e;
}

sa::CVExpr<A> into_nodes(const ast::LExpr& e, sa::CVExprTypeTable<A>* table) {
  return sa::expression_to_cvexpr_deep<A>(e, sa::ConversionEnv::default_env(), table);
}

sarvik::EGraph declared_instance() {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  if (!sc::declare_analysis_universe(egraph).ok()) std::abort();
  return egraph;
}

// Adds with its time in `add_seconds`; the rest of the stage is extraction.
sarvik::CheapestTerm add_and_extract(sarvik::EGraph& egraph, const sarvik::Expr& encoded, double& add_seconds) {
  const auto start = std::chrono::steady_clock::now();
  auto added = egraph.eval_expr(encoded);
  if (!added.ok()) std::abort();
  add_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto best = egraph.extract_cheapest_term(added.value().first, added.value().second);
  if (!best.ok()) std::abort();
  return std::move(best).value();
}

// Times `stage` once per iteration around a fresh peak mark; `prepare`
// runs untimed before each and its result is handed to the stage.
template <class Prepare, class Stage>
void run_stage(benchmark::State& state, bool list, Prepare prepare, Stage stage, std::size_t terms = kTerms) {
  double rise = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto input = prepare();
    reset_peak_rss();
    const double before = rss_mib();
    state.ResumeTiming();
    auto out = stage(input);
    benchmark::DoNotOptimize(out);
    state.PauseTiming();
    rise = peak_rss_mib() - before;
    {
      // The output and input die untimed.
      [[maybe_unused]] auto drop_out = std::move(out);
      [[maybe_unused]] auto drop_in = std::move(input);
    }
    state.ResumeTiming();
  }
  // Seconds over (nodes / 10^9): nanoseconds a node.
  state.counters["ns_per_node"] =
      benchmark::Counter(static_cast<double>(node_count(list, terms)) * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rss_rise_MiB"] = rise;
}

bool shape_of(const benchmark::State& state) { return state.range(0) != 0; }

void BM_IntoNodes(benchmark::State& state) {
  const bool list = shape_of(state);
  const ast::LExpr e = sum_expression(list, false);
  run_stage(state, list, [] { return 0; }, [&](int) { return into_nodes(e, nullptr); });
}

void BM_IntoNodesTyped(benchmark::State& state) {
  const bool list = shape_of(state);
  const ast::LExpr e = sum_expression(list, true);
  run_stage(
      state, list, [] { return sa::CVExprTypeTable<A>(); },
      [&](sa::CVExprTypeTable<A>& table) { return into_nodes(e, &table); });
}

void BM_Encode(benchmark::State& state) {
  const bool list = shape_of(state);
  const sa::CVExpr<A> nodes = into_nodes(sum_expression(list, false), nullptr);
  run_stage(state, list, [] { return 0; }, [&](int) { return sc::to_expr(nodes); });
}

void BM_AddExtract(benchmark::State& state) {
  const bool list = shape_of(state);
  sarvik::ScopedThreadCount threads(static_cast<std::size_t>(state.range(1)));
  const std::size_t terms = static_cast<std::size_t>(state.range(2));
  const sarvik::Expr encoded = sc::to_expr(into_nodes(sum_expression(list, false, terms), nullptr));
  double add_seconds = 0.0;
  run_stage(
      state, list, [] { return declared_instance(); },
      [&](sarvik::EGraph& egraph) { return add_and_extract(egraph, encoded, add_seconds); }, terms);
  // The last iteration's adding, in ns a node of the model expression.
  state.counters["add_ns_per_node"] = add_seconds * 1e9 / static_cast<double>(node_count(list, terms));
}

// The term store holds the encoding as extraction leaves a term (children
// first, equal sub-terms once), without the engine's time in the set-up.
void BM_Decode(benchmark::State& state) {
  const bool list = shape_of(state);
  sarvik::TermDag dag;
  const sarvik::TermId term =
      sc::testing::add_to_store(dag, sc::to_expr(into_nodes(sum_expression(list, false), nullptr)));
  run_stage(state, list, [] { return 0; }, [&](int) {
    auto decoded = sc::cvexpr_from_term<A>(dag, term);
    if (!decoded.ok()) std::abort();
    return std::move(decoded).value();
  });
}

void BM_Back(benchmark::State& state) {
  const bool list = shape_of(state);
  const sa::CVExpr<A> nodes = into_nodes(sum_expression(list, false), nullptr);
  run_stage(state, list, [] { return 0; }, [&](int) {
    auto back = sc::cvexpr_to_expression_deep(nodes);
    if (!back.ok()) std::abort();
    return std::move(back).value();
  });
}

// Detection's rows: 10^4 constraints x[i, 0] + x[i, 1] + x[i, 2] == 1,
// each side converted into nodes and (second argument 1) the comparison
// written at once as steps into a declared instance, in place as a
// constraint's term is, so that the steps meet the nodes the conversion
// has just made, as registration does; ns_per_row. The steps are the
// difference of the two cases.
//   RowSteps/0  about 3.0 us a row (the conversion, its trees cold)
//   RowSteps/1  about 5.0 us a row: the steps' 2 us are the node table's
//               probes (its control bytes out of cache), the list cells,
//               the plan's steps and fresh memory's page faults (a
//               quarter, mostly the plan's growing step lists). Keying
//               the node table by hashes folded to 32 bits took 0.15 us
//               a row off the steps.
// Sizing the node tables at once from the second row's growth made the
// steps slower (the whole of a fresh table touched from the first rows
// on), and resolving the node heads once each instead of through the
// recent-head check changed nothing measurable.
ast::LExpr row_literal(std::int64_t v) {
  return ast::LExpr(ast::Expr::make(
      ast::node::Literal{ast::Located<ast::Literal>(ast::Literal::integer(v), {}), ast::LaTeXMetadata()}));
}

ast::LExpr row_side(std::int64_t i) {
  const ast::LExpr x(ast::Expr::make(ast::node::FVar{corvane::Symbol::intern("x"), ast::LaTeXMetadata()}));
  auto element = [&](std::int64_t j) {
    return ast::LExpr(ast::Expr::make(ast::node::Subscript{
        x, ast::Located<std::vector<ast::LExpr>>({row_literal(i), row_literal(j)}), ast::LaTeXMetadata()}));
  };
  ast::LExpr e = element(0);
  for (std::int64_t j = 1; j < 3; ++j) {
    e = ast::LExpr(ast::Expr::make(ast::node::OverloadedBinaryNumeric{
        ast::Located<ast::BinaryNumericOp>(ast::BinaryNumericOp::Add), std::move(e), element(j),
        ast::LaTeXMetadata()}));
  }
  return e;
}

constexpr std::size_t kRows = 10'000;

void BM_RowSteps(benchmark::State& state) {
  const bool steps = state.range(0) != 0;
  std::vector<std::pair<ast::LExpr, ast::LExpr>> rows;
  rows.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) rows.emplace_back(row_side(static_cast<std::int64_t>(i)), row_literal(1));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<sarvik::EGraph> egraph(declared_instance());
    std::optional<sc::SharedNodeEncoding<A>> facts(std::in_place, *egraph);
    std::vector<sa::CVExpr<A>> kept;
    kept.reserve(kRows);
    state.ResumeTiming();
    // Detection writes its steps inside the compile's deep-stack run, where
    // neither the conversion nor a node's steps measure a depth of their own.
    corvane::run_with_deep_stack([] { return std::size_t{64}; }, std::size_t{1} << 10, [&] {
      for (const auto& [left, right] : rows) {
        kept.push_back(sa::CVExpr<A>::make(sa::expr::Bin<A>{into_nodes(left, nullptr), sa::MathBinOp::Eql,
                                                            into_nodes(right, nullptr)}));
        if (steps) benchmark::DoNotOptimize(facts->in_place_operand(kept.back()));
      }
    });
    state.PauseTiming();
    // The nodes, the steps and the instance die untimed.
    facts.reset();
    kept.clear();
    egraph.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_row"] =
      benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_IntoNodes)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IntoNodesTyped)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Encode)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AddExtract)
    ->ArgNames({"list", "threads", "terms"})
    ->Args({0, 1, 10'000})
    ->Args({0, 1, 30'000})
    ->Args({0, 1, kEngineTerms})
    ->Args({0, 15, kEngineTerms})
    ->Args({1, 1, kEngineTerms})
    ->Args({1, 15, kEngineTerms})
    ->Args({0, 1, kTerms})
    ->Args({0, 15, kTerms})
    ->Args({1, 1, kTerms})
    ->Args({1, 15, kTerms})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Decode)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RowSteps)->ArgName("steps")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_Back)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
