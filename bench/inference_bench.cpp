// Inference benchmarks over the three shapes a model builder produces in
// bulk: a flat list literal of 1,000,000 floats, a 1,000 x 1,000 nested
// list literal, and a 1,000,000-deep application chain f(f(...f(2)...))
// (which runs on the deep-stack worker). The items counter is the number
// of expression nodes typed; the chain also reports the measured stack
// bytes per nesting level.
#include <benchmark/benchmark.h>

#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_context.h"
#include "corvane_typing/typing_depth.h"

namespace {

using namespace corvane;
using namespace corvane::ast;
using namespace corvane::typing;

LExpr user_list(std::vector<LExpr> elements) { return LExpr(Expr::make(node::List{std::move(elements), {}})); }

LExpr float_list(std::size_t n) {
  std::vector<LExpr> elements;
  elements.reserve(n);
  for (std::size_t i = 0; i < n; ++i) elements.push_back(make_float(static_cast<double>(i) + 0.5));
  return user_list(std::move(elements));
}

LExpr nested_list(std::size_t rows, std::size_t columns) {
  std::vector<LExpr> outer;
  outer.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) outer.push_back(float_list(columns));
  return user_list(std::move(outer));
}

LExpr app_chain(std::size_t depth) {
  LExpr e = make_int(2);
  const Symbol f = Symbol::intern("f");
  for (std::size_t i = 0; i < depth; ++i) e = LExpr(Expr::make(node::App{make_fvar(f), std::move(e), {}}));
  return e;
}

void run(benchmark::State& state, TypingContext& cx, const LExpr& e, std::int64_t nodes) {
  for (auto _ : state) {
    auto r = cx.infer(e);
    if (!r.ok()) state.SkipWithError("inference failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * nodes);
}

void BM_InferFloatList(benchmark::State& state) {
  const LExpr e = float_list(1'000'000);
  TypingContext cx;
  run(state, cx, e, 1'000'001);
}
BENCHMARK(BM_InferFloatList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InferNestedList(benchmark::State& state) {
  const LExpr e = nested_list(1'000, 1'000);
  TypingContext cx;
  run(state, cx, e, 1'001'001);
}
BENCHMARK(BM_InferNestedList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InferApplicationChain(benchmark::State& state) {
  const LExpr e = app_chain(1'000'000);
  TypingContext::FreeVarTypes declared;
  declared.emplace(Symbol::intern("f"), arrow(LType(scalar(Stage::Static, ScalarKind::Natural)),
                                              LType(scalar(Stage::Static, ScalarKind::Natural))));
  TypingContext cx(std::move(declared), {});
  run(state, cx, e, 2'000'001);
  state.counters["stack_bytes_per_level"] = static_cast<double>(typing_stack_bytes_per_level());
}
BENCHMARK(BM_InferApplicationChain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
