// Collection inference benchmarks: typing a pipeline of filter, map and
// sum whose cost must not depend on the size of the range it walks, the
// same pipeline over a long list literal, and the items() view and a
// subscript of a million-entry dictionary literal.
#include <benchmark/benchmark.h>

#include "corvane_typing/builders.h"
#include "corvane_typing/typing_context.h"

namespace {

using namespace corvane;
using namespace corvane::ast;
using namespace corvane::typing;

// Expressions wrapped here carry LaTeXMetadata and no WithType, which leaves their types for infer
// to work out.
LExpr user(Expr e) { return LExpr(std::move(e)); }
LExpr u_int(std::int64_t v) { return user(Expr::make(node::Literal{Located<Literal>(Literal::integer(v)), LaTeXMetadata{}})); }
LExpr u_float(double v) {
  return user(Expr::make(node::Literal{Located<Literal>(Literal::floating(v)), LaTeXMetadata{}}));
}
LExpr u_var(const char* name) { return user(Expr::make(node::FVar{Symbol::intern(name), LaTeXMetadata{}})); }
// Refers to the variable that u_lam binds. The two lambdas in pipeline stand side by side, not one
// inside the other, so the same reference serves both.
LExpr u_i() { return user(Expr::make(node::BVar{BoundVar{0, 0}, LaTeXMetadata{}})); }
LExpr u_lam(LExpr body) {
  return user(Expr::make(node::Lam{LPattern(Pattern::bvar(0)), std::nullopt, std::move(body), LaTeXMetadata{}}));
}
LExpr u_arith(BinaryNumericOp op, LExpr a, LExpr b) {
  return user(
      Expr::make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(op), std::move(a), std::move(b), LaTeXMetadata{}}));
}
// The node holds a list of indices, so a single index is wrapped in a one-element vector.
LExpr u_subscript(LExpr body, LExpr index) {
  return user(Expr::make(
      node::Subscript{std::move(body), Located<std::vector<LExpr>>(std::vector<LExpr>{std::move(index)}), LaTeXMetadata{}}));
}

// sum(xs.filter(lambda i: i % 2 == 0).map(lambda i: X[i] * A[i]))
LExpr pipeline(LExpr xs) {
  // The predicate i % 2 == 0, with the remainder as the left side of the comparison.
  LExpr even = user(Expr::make(node::OverloadedComparison{
      Comparison{Located<ComparisonOp>(ComparisonOp::Eql), u_arith(BinaryNumericOp::Rem, u_i(), u_int(2)), u_int(0),
                 LaTeXMetadata{}}}));
  // The tree is built from the inside out: the filter takes over xs, the map below takes over the
  // filter, and the sum becomes the root. Apart from xs the number of nodes is fixed.
  LExpr filtered = user(Expr::make(node::Filter{u_lam(std::move(even)), std::move(xs), LaTeXMetadata{}}));
  LExpr product =
      u_arith(BinaryNumericOp::Mul, u_subscript(u_var("X"), u_i()), u_subscript(u_var("A"), u_i()));
  LExpr mapped = user(Expr::make(node::Map{u_lam(std::move(product)), std::move(filtered), LaTeXMetadata{}}));
  return user(Expr::make(
      node::OverloadedNumericFold{Located<OverloadedFoldOp>(OverloadedFoldOp::Sum), std::move(mapped), LaTeXMetadata{}}));
}

// Declares the free variables that pipeline uses, X and A, together with N, which their shapes
// mention. The dictionary benchmarks use no free variables but share this context.
TypingContext context() {
  Type natural = scalar(Stage::Static, ScalarKind::Natural);
  // Both arrays are one-dimensional, of length N with float elements; they differ only in stage,
  // so X[i] * A[i] multiplies a dynamic value by a static one.
  auto array = [&](Stage stage) {
    // Unlike the expressions built by the u_ helpers, this N already carries its type, because it
    // sits inside a declared type.
    LExpr n(Expr::make(node::FVar{Symbol::intern("N"), WithType{natural, {}}}));
    return Type::make(ty::Tensor{tensor_spec({DimensionSpec::specified(located_range_nat(std::move(n)))},
                                             LType(scalar(stage, ScalarKind::Float)))});
  };
  TypingContext::FreeVarTypes declared;
  declared.emplace(Symbol::intern("N"), natural);
  declared.emplace(Symbol::intern("A"), array(Stage::Static));
  declared.emplace(Symbol::intern("X"), array(Stage::Dynamic));
  return TypingContext(std::move(declared), {});
}

void infer_or_fail(benchmark::State& state, TypingContext& cx, const LExpr& e) {
  for (auto _ : state) {
    auto r = cx.infer(e);
    if (!r.ok()) {
      state.SkipWithError(r.error().error.message().c_str());
      // SkipWithError does not end a range-based loop over the state by itself, so the return is
      // needed; it also keeps the failed result from being used.
      return;
    }
    benchmark::DoNotOptimize(r);
  }
}

void BM_PipelineOverRange(benchmark::State& state) {
  TypingContext cx = context();
  // The argument appears only as the value of the upper bound literal, so the trees for 100 and
  // 100000 have the same number of nodes. A gap between the two timings would mean that inference
  // depends on the range's length.
  LExpr e = pipeline(user(Expr::make(node::Range{range::To{u_int(state.range(0))}, LaTeXMetadata{}})));
  infer_or_fail(state, cx, e);
}
BENCHMARK(BM_PipelineOverRange)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PipelineOverList(benchmark::State& state) {
  TypingContext cx = context();
  std::vector<LExpr> elements;
  // Here the input does grow with the argument: one literal node per element, 100,000 of them, all
  // built before timing starts.
  for (std::int64_t i = 0; i < state.range(0); ++i) elements.push_back(u_int(i));
  LExpr e = pipeline(user(Expr::make(node::List{std::move(elements), LaTeXMetadata{}})));
  infer_or_fail(state, cx, e);
}
BENCHMARK(BM_PipelineOverList)->Arg(100000)->Unit(benchmark::kMillisecond);

LExpr million_entry_dict() {
  DictEntries entries;
  entries.reserve(1000000);
  // The keys 0 to 999999 are distinct, so no entry replaces another and the dictionary ends with
  // exactly 1,000,000. Keys are integers and values floats, for example 3 maps to 1.5.
  for (std::int64_t i = 0; i < 1000000; ++i) entries.insert_or_assign(u_int(i), u_float(0.5 * static_cast<double>(i)));
  return user(Expr::make(node::Dict{std::move(entries), LaTeXMetadata{}}));
}

// The literal alone: what the view and the subscript add is the rest.
void BM_DictLiteral(benchmark::State& state) {
  TypingContext cx = context();
  LExpr e = million_entry_dict();
  infer_or_fail(state, cx, e);
}
BENCHMARK(BM_DictLiteral)->Unit(benchmark::kMillisecond);

void BM_DictItems(benchmark::State& state) {
  TypingContext cx = context();
  // The dictionary is built once, outside the timing, but inference starts from the whole tree in
  // each iteration, literal included.
  LExpr e = user(Expr::make(node::DictOp{Located<DictOpKind>(DictOpKind::Items), million_entry_dict(), LaTeXMetadata{}}));
  infer_or_fail(state, cx, e);
}
BENCHMARK(BM_DictItems)->Unit(benchmark::kMillisecond);

void BM_DictSubscript(benchmark::State& state) {
  TypingContext cx = context();
  // 999999 is the last key inserted, so the subscript names an entry that exists.
  LExpr e = u_subscript(million_entry_dict(), u_int(999999));
  infer_or_fail(state, cx, e);
}
BENCHMARK(BM_DictSubscript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
