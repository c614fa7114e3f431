// Expression-tree benchmarks on the two shapes that matter: a balanced
// tree of about 1,000,000 nodes (sum of many terms built pairwise) and the
// 1,000,000-deep left chain that `e = e + x[i]` in a Python loop builds.
#include <benchmark/benchmark.h>

#include <vector>

#include "corvane_ast/abstract.h"
#include "corvane_ast/builders.h"
#include "corvane_ast/free_vars.h"
#include "corvane_ast/instantiate.h"
#include "corvane_ast/structural.h"

namespace {

using namespace corvane;
using namespace corvane::ast;

constexpr int kLevels = 1'000'000;  // chain: 3 nodes per level
// The count has to be a power of two, so that each round of pairing in balanced() halves the level
// with nothing left over.
constexpr int kLeaves = 1 << 19;    // balanced: 2^20 - 1 nodes

LExpr chain() {
  LExpr x = make_fvar("x");
  LExpr e = make_subscript(x, make_int(0));
  // Each level adds an Add, a Subscript and an integer literal, while the one x is passed to every
  // subscript. Counting starts at 1 because x[0] is already the seed.
  for (int i = 1; i <= kLevels; ++i) e = make_binary(BinaryNumericOp::Add, e, make_subscript(x, make_int(i)));
  return e;
}

LExpr balanced() {
  std::vector<LExpr> level;
  level.reserve(kLeaves);
  // Odd positions hold x and even ones their own index, so the first round builds 0 * x, 2 * x, 4
  // * x, and half of the leaves are the free variable.
  for (int i = 0; i < kLeaves; ++i) level.push_back(i % 2 ? make_fvar("x") : make_int(i));
  while (level.size() > 1) {
    std::vector<LExpr> up;
    up.reserve(level.size() / 2);
    // Neighbours are paired in order, and 2^19 leaves reach a single root after 19 rounds. The
    // bound would leave out the last element of an odd level.
    for (std::size_t i = 0; i + 1 < level.size(); i += 2)
      up.push_back(make_binary(BinaryNumericOp::Mul, level[i], level[i + 1]));
    level = std::move(up);
  }
  return level[0];
}

// The tree builder is a template argument, so each benchmark body serves both shapes.
template <LExpr (*Make)()>
void BM_Build(benchmark::State& state) {
  for (auto _ : state) {
    LExpr e = Make();
    benchmark::DoNotOptimize(e.inner.node());
    state.PauseTiming();
    e = LExpr();  // destruction is measured by BM_Destroy
    state.ResumeTiming();
  }
}

template <LExpr (*Make)()>
void BM_Destroy(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    LExpr e = Make();
    state.ResumeTiming();
    // The tree is built while the clock is stopped, and this assignment drops the only handle on
    // it, so the timed part is the release.
    e = LExpr();
  }
}

template <LExpr (*Make)()>
void BM_Copy(benchmark::State& state) {
  LExpr e = Make();
  for (auto _ : state) {
    // The copy ends with each iteration, so its release is timed along with its making, while e
    // keeps the tree alive throughout.
    LExpr copy = e;
    benchmark::DoNotOptimize(copy.inner.node());
  }
}

template <LExpr (*Make)()>
void BM_Hash(benchmark::State& state) {
  LExpr e = Make();
  for (auto _ : state) benchmark::DoNotOptimize(structural_hash(e.inner));
}

// Two equal trees of distinct nodes: the comparison walks everything.
template <LExpr (*Make)()>
void BM_Equal(benchmark::State& state) {
  LExpr a = Make();
  LExpr b = Make();
  for (auto _ : state) benchmark::DoNotOptimize(structural_eq(a.inner, b.inner));
}

template <LExpr (*Make)()>
void BM_FreeVars(benchmark::State& state) {
  LExpr e = Make();
  for (auto _ : state) {
    // Counting runs the iterator to its end, so each iteration needs a new one. The count is then
    // handed to DoNotOptimize to keep the walk from being removed.
    FreeVarIter it = free_vars(e.inner);
    std::size_t n = 0;
    while (it.next()) ++n;
    benchmark::DoNotOptimize(n);
  }
}

template <LExpr (*Make)()>
void BM_Abstract(benchmark::State& state) {
  LExpr e = Make();
  const Symbol x = Symbol::intern("x");
  for (auto _ : state) {
    // The span borrows the single local symbol x, the only variable name that either tree
    // contains.
    LExpr closed = abstract_fvars(e, 0, std::span<const Symbol>(&x, 1));
    benchmark::DoNotOptimize(closed.inner.node());
    state.PauseTiming();
    closed = LExpr();
    state.ResumeTiming();
  }
}

template <LExpr (*Make)()>
void BM_Instantiate(benchmark::State& state) {
  const Symbol x = Symbol::intern("x");
  // The tree is closed over x once, outside the loop, so that instantiate has places to fill. The
  // one entry in terms matches the one symbol abstracted here, and both calls use 0 as their
  // second argument.
  LExpr closed = abstract_fvars(Make(), 0, std::span<const Symbol>(&x, 1));
  const std::vector<LExpr> terms{make_fvar(x)};
  for (auto _ : state) {
    LExpr opened = instantiate(closed, 0, terms);
    benchmark::DoNotOptimize(opened.inner.node());
    state.PauseTiming();
    opened = LExpr();
    state.ResumeTiming();
  }
}

// Stringising the name gives labels such as BM_Hash/chain and BM_Hash/balanced. The last
// registration has no semicolon, so each use supplies it.
#define TREE_BENCH(NAME)                                                         \
  BENCHMARK_TEMPLATE(NAME, chain)->Name(#NAME "/chain")->Unit(benchmark::kMillisecond); \
  BENCHMARK_TEMPLATE(NAME, balanced)->Name(#NAME "/balanced")->Unit(benchmark::kMillisecond)

TREE_BENCH(BM_Build);
TREE_BENCH(BM_Destroy);
TREE_BENCH(BM_Copy);
TREE_BENCH(BM_Hash);
TREE_BENCH(BM_Equal);
TREE_BENCH(BM_FreeVars);
TREE_BENCH(BM_Abstract);
TREE_BENCH(BM_Instantiate);

}  // namespace

BENCHMARK_MAIN();
