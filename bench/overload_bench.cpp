// Overload-resolution benchmarks: resolve_binary_numeric over every
// operator and every pair of the eight scalar kind/stage types, a scalar
// against a two-axis tensor, two two-axis tensors and a tensor of tensors
// (time per resolution is the reported time divided by the items counter);
// and inference of the million-term sum e = e + x that a Python loop
// builds.
#include <benchmark/benchmark.h>

#include <vector>

#include "corvane_typing/binary_numeric.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_context.h"

namespace {

using namespace corvane;
using namespace corvane::ast;
using namespace corvane::typing;

constexpr BinaryNumericOp kOps[] = {BinaryNumericOp::Add, BinaryNumericOp::Sub, BinaryNumericOp::Mul,
                                    BinaryNumericOp::Div, BinaryNumericOp::Rem, BinaryNumericOp::Pow,
                                    BinaryNumericOp::Min, BinaryNumericOp::Max};

LType L(Type t) { return LType(std::move(t)); }
Type nat() { return scalar(Stage::Static, ScalarKind::Natural); }

std::vector<Type> scalar_types() {
  std::vector<Type> out;
  for (Stage s : {Stage::Static, Stage::Dynamic}) {
    for (ScalarKind k : {ScalarKind::Binary, ScalarKind::Natural, ScalarKind::Integer, ScalarKind::Float}) {
      out.push_back(scalar(s, k));
    }
  }
  return out;
}

LExpr placeholder(const char* name) {
  return LExpr(Expr::make(node::FVar{Symbol::intern(name), WithType{nat(), {}}}));
}
DimensionSpec axis(const char* name) { return DimensionSpec::specified(located_range_nat(placeholder(name))); }
// Array[N, M; element]
Type tensor_nm(Type element) { return Type::make(ty::Tensor{TensorSpec{{axis("N"), axis("M")}, L(element)}}); }

// Resolves every operator on every pair; one item per resolution.
void resolve_all(benchmark::State& state, const std::vector<std::pair<Type, Type>>& pairs) {
  std::int64_t n = 0;
  for (auto _ : state) {
    for (const auto& [a, b] : pairs) {
      for (BinaryNumericOp op : kOps) {
        auto r = resolve_binary_numeric(a, b, op, SrcSpan());
        benchmark::DoNotOptimize(r);
        ++n;
      }
    }
  }
  state.SetItemsProcessed(n);
}

void BM_ResolveScalarPairs(benchmark::State& state) {
  std::vector<std::pair<Type, Type>> pairs;
  for (const Type& a : scalar_types()) {
    for (const Type& b : scalar_types()) pairs.emplace_back(a, b);
  }
  resolve_all(state, pairs);  // 64 pairs x 8 operators
}
BENCHMARK(BM_ResolveScalarPairs);

void BM_ResolveScalarVsTensor(benchmark::State& state) {
  Type t = tensor_nm(scalar(Stage::Dynamic, ScalarKind::Float));
  Type s = nat();
  resolve_all(state, {{s, t}, {t, s}});
}
BENCHMARK(BM_ResolveScalarVsTensor);

void BM_ResolveTensorVsTensor(benchmark::State& state) {
  Type a = tensor_nm(nat());
  Type b = tensor_nm(scalar(Stage::Dynamic, ScalarKind::Float));
  resolve_all(state, {{a, b}});
}
BENCHMARK(BM_ResolveTensorVsTensor);

void BM_ResolveTensorOfTensors(benchmark::State& state) {
  Type inner = Type::make(ty::Tensor{TensorSpec{{axis("K")}, L(nat())}});
  Type outer = tensor_nm(inner);
  resolve_all(state, {{outer, scalar(Stage::Dynamic, ScalarKind::Float)}, {outer, outer}});
}
BENCHMARK(BM_ResolveTensorOfTensors);

// e = e + x over a natural placeholder x, 10^6 terms, inferred through the
// checker (building the chain is outside the timing).
void BM_InferMillionTermSum(benchmark::State& state) {
  const Symbol x = Symbol::intern("x");
  TypingContext::FreeVarTypes declared;
  declared.emplace(x, nat());
  TypingContext cx(std::move(declared), {});
  auto var = [&] { return LExpr(Expr::make(node::FVar{x, LaTeXMetadata{}})); };
  LExpr sum = var();
  for (int i = 0; i < 1000000; ++i) {
    sum = LExpr(Expr::make(
        node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(BinaryNumericOp::Add), sum, var(), LaTeXMetadata{}}));
  }
  for (auto _ : state) {
    auto r = cx.infer(sum);
    if (!r.ok()) state.SkipWithError("the sum did not type");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_InferMillionTermSum)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
