// Typing benchmarks: the lattice operations on declaration-sized types, and
// the constant value of a range bound built by a Python loop.
#include <benchmark/benchmark.h>

#include "corvane_typing/builders.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/normalize.h"

namespace {

using namespace corvane;
using namespace corvane::ast;
using namespace corvane::typing;

LType L(Type t) { return LType(std::move(t)); }
Type nat() { return scalar(Stage::Static, ScalarKind::Natural); }
Type flt(Stage s) { return scalar(s, ScalarKind::Float); }
LExpr placeholder(const char* name) {
  return LExpr(Expr::make(node::FVar{Symbol::intern(name), WithType{nat(), {}}}));
}
// TotalDict[Tuple[N, M]; Array[N, :; float]] with the given stage.
Type declaration(Stage s) {
  Type key = tuple_of({located_range_nat(placeholder("N")), located_range_nat(placeholder("M"))});
  Type value = Type::make(ty::Tensor{TensorSpec{
      {DimensionSpec::specified(located_range_nat(placeholder("N"))), DimensionSpec::inferred()}, L(flt(s))}});
  return total_dict(L(std::move(key)), L(std::move(value)));
}

void BM_JoinDeclarations(benchmark::State& state) {
  Type a = declaration(Stage::Static);
  Type b = declaration(Stage::Dynamic);
  for (auto _ : state) benchmark::DoNotOptimize(join(a, b));
}
BENCHMARK(BM_JoinDeclarations);

void BM_MeetDeclarations(benchmark::State& state) {
  Type a = declaration(Stage::Static);
  Type b = declaration(Stage::Dynamic);
  for (auto _ : state) benchmark::DoNotOptimize(meet(a, b));
}
BENCHMARK(BM_MeetDeclarations);

void BM_EquivalentDeclarations(benchmark::State& state) {
  Type a = declaration(Stage::Dynamic);
  Type b = declaration(Stage::Dynamic);
  for (auto _ : state) benchmark::DoNotOptimize(equivalent(a, b));
}
BENCHMARK(BM_EquivalentDeclarations);

// A range bounded by 0 + 1 + 1 + ... (a million terms): the constant value
// walks the whole chain.
void BM_NormalizeLongBound(benchmark::State& state) {
  LExpr bound = narrowest_int_literal(0);
  for (int i = 0; i < 1000000; ++i) {
    bound = LExpr(overloaded_binary_numeric(BinaryNumericOp::Add, std::move(bound), narrowest_int_literal(1), nat(),
                                            binary_numeric_scalar_evidence()));
  }
  Type t = range_nat(bound);
  for (auto _ : state) benchmark::DoNotOptimize(normalize(t, kStandardPasses));
}
BENCHMARK(BM_NormalizeLongBound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
