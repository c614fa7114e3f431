// Printing throughput: the text form of a 1,000,000-node expression, as a
// balanced tree of sums and products and as a left chain of sums, and the
// debug form of a 100,000-node balanced tree; and 100,000 nested lambdas
// with one repeated name or with distinct names. Counters report nodes and
// bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"

namespace corvane::ast {
namespace {

LExpr L(Expr e) { return LExpr(std::move(e)); }

Expr leaf(int i) {
  if (i % 2) return Expr::make(node::FVar{Symbol::intern("x"), {}});
  return Expr::make(node::Literal{Located<Literal>(Literal::integer(i)), {}});
}

// A balanced tree of `n` nodes (n odd), alternating + and *.
Expr balanced(int n, int depth = 0) {
  if (n <= 1) return leaf(depth);
  int half = (n - 1) / 2;
  if (half % 2 == 0) --half;
  BinaryNumericOp op = depth % 2 ? BinaryNumericOp::Mul : BinaryNumericOp::Add;
  return Expr::make(node::OverloadedBinaryNumeric{{op}, L(balanced(half, depth + 1)), L(balanced(n - 1 - half, depth + 1)), {}});
}

Expr left_chain(int n) {
  Expr e = leaf(1);
  for (int i = 1; i < n; i += 2) {
    e = Expr::make(node::OverloadedBinaryNumeric{{BinaryNumericOp::Add}, L(e), L(leaf(i)), {}});
  }
  return e;
}

void report(benchmark::State& state, std::size_t nodes, std::size_t bytes) {
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate);
}

// Prints the tree that `build` makes of a million and one nodes.
void BM_Display(benchmark::State& state, Expr (*build)(int)) {
  const int n = 1000001;
  Expr e = build(n);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = display(e);
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  report(state, n, bytes);
}
BENCHMARK_CAPTURE(BM_Display, Balanced, [](int n) { return balanced(n); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Display, LeftChain, left_chain)->Unit(benchmark::kMillisecond);

// 100,000 nested lambdas whose body names the outermost variable; the
// argument says how many distinct hints they use (1: every level is i,
// i_1, i_2, ...; 100,000: each level has a name of its own).
void BM_DisplayNestedLambdas(benchmark::State& state) {
  const int n = 100000;
  const int distinct = static_cast<int>(state.range(0));
  Expr e = Expr::make(node::BVar{{static_cast<std::uint64_t>(n - 1), 0}, {}});
  for (int i = 0; i < n; ++i) {
    std::string hint = "v" + std::to_string(i % distinct);
    Pattern p = Pattern::bvar(0, Located<IrrelevantName>(IrrelevantName{Symbol::intern(hint)}));
    e = Expr::make(node::Lam{LPattern(std::move(p)), std::nullopt, L(std::move(e)), {}});
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = display(e);
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  report(state, 2 * n + 1, bytes);
}
BENCHMARK(BM_DisplayNestedLambdas)->Arg(1)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DebugBalanced(benchmark::State& state) {
  const int n = 100001;
  Expr e = balanced(n);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = debug(e);
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  report(state, n, bytes);
}
BENCHMARK(BM_DebugBalanced)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::ast

BENCHMARK_MAIN();
