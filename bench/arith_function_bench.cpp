// Building and converting linear functions the way a model's loop makes
// them: `e = e + c[i] * x[i]` for 1,000 terms, 1,000 functions per
// iteration. Building, conversion into instance functions, and both
// together are measured apart; "terms/s" counts the linear terms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "corvane_zelqa_compiler/functions/function_conversion.h"

namespace {

using corvane::compiler::ArithmeticFunction;
using corvane::compiler::DecisionVarId;
using corvane::ast::BinaryNumericOp;
using corvane::ast::Number;

// One iteration handles kTerms * kFunctions = 1,000,000 linear terms. The loops and set_rate read
// the same constants, so changing either one keeps "terms/s" right.
constexpr std::uint64_t kTerms = 1'000;
constexpr std::uint64_t kFunctions = 1'000;

ArithmeticFunction build_linear(std::uint64_t seed) {
  ArithmeticFunction e = ArithmeticFunction::constant(Number(0));
  for (std::uint64_t i = 0; i < kTerms; ++i) {
    // The remainder lies in 0..96, so c runs from 1.0 to 13.0 in steps of 1/8 and no term has a
    // zero coefficient. With seed 0 and i = 4, 124 % 97 = 27 gives 1 + 27 / 8 = 4.375.
    const double c = 1.0 + static_cast<double>((i * 31 + seed) % 97) / 8.0;
    ArithmeticFunction term = ArithmeticFunction::binary_op(BinaryNumericOp::Mul, ArithmeticFunction::constant(Number(c)),
                                                            ArithmeticFunction::dec_var(DecisionVarId(i)))
                                  .value();
    // The sum so far becomes the left operand of the next addition, so terms must be added one
    // after another, starting from the constant 0.
    e = ArithmeticFunction::binary_op(BinaryNumericOp::Add, std::move(e), std::move(term)).value();
  }
  return e;
}

void set_rate(benchmark::State& state) {
  // The flag multiplies the value by the iteration count before dividing by time, so the count
  // passed here is that of a single iteration.
  state.counters["terms/s"] = benchmark::Counter(static_cast<double>(kTerms * kFunctions),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BuildLinear(benchmark::State& state) {
  for (auto _ : state) {
    for (std::uint64_t f = 0; f < kFunctions; ++f) {
      // The index serves as seed, so neighbouring functions get different coefficients; they
      // repeat after 97 functions. Each function is destroyed inside the loop, so its destruction
      // is timed too.
      ArithmeticFunction e = build_linear(f);
      benchmark::DoNotOptimize(e);
    }
  }
  set_rate(state);
}
BENCHMARK(BM_BuildLinear)->Unit(benchmark::kMillisecond);

void BM_ConvertLinear(benchmark::State& state) {
  std::vector<ArithmeticFunction> built;
  built.reserve(kFunctions);
  // Filled before the timed loop, so that only conversion is measured; the same functions are
  // converted again in every iteration.
  for (std::uint64_t f = 0; f < kFunctions; ++f) built.push_back(build_linear(f));
  for (auto _ : state) {
    for (const auto& e : built) {
      auto converted = corvane::compiler::into_zelqa_function(e);
      if (!converted.ok()) state.SkipWithError("conversion failed");
      benchmark::DoNotOptimize(converted);
    }
  }
  set_rate(state);
}
BENCHMARK(BM_ConvertLinear)->Unit(benchmark::kMillisecond);

void BM_BuildAndConvertLinear(benchmark::State& state) {
  for (auto _ : state) {
    for (std::uint64_t f = 0; f < kFunctions; ++f) {
      auto converted = corvane::compiler::into_zelqa_function(build_linear(f));
      if (!converted.ok()) state.SkipWithError("conversion failed");
      benchmark::DoNotOptimize(converted);
    }
  }
  set_rate(state);
}
BENCHMARK(BM_BuildAndConvertLinear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
