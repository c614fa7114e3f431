// Evaluating expressions over instance data the way the compiler drives the
// evaluators: `sum(a)` over a placeholder of 10^6 floats, and the 10^3 rows
// `sum(A[i] * x)` of a 10^3 x 10^3 data matrix times 10^3 decision
// variables, evaluated into linear functions and converted into instance
// functions, each step apart and together. "elements/s" counts the array
// elements folded (or, for conversion, the linear terms converted).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "corvane_ast/type.h"
#include "corvane_model/numeric_storage.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/fold_dict.h"
#include "corvane_typing/subscript_dict.h"
#include "corvane_zelqa_compiler/binary_numeric.h"
#include "corvane_zelqa_compiler/function_conversion.h"
#include "corvane_zelqa_compiler/monoid_reduce.h"

namespace {

using namespace corvane;
using namespace corvane::compiler;
using ast::BinaryNumericOp;
using ast::OverloadedFoldOp;

constexpr std::uint64_t kVectorLength = 1'000'000;
constexpr std::uint64_t kRows = 1'000;
constexpr std::uint64_t kCols = 1'000;

void set_rate(benchmark::State& state, std::uint64_t n) {
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// ---- instance data and decision variables --------------------------------

// Floats spread over a few magnitudes, none of them zero, so that every
// product keeps its decision variable.
model::PlaceholderValue float_placeholder(model::ArrayDims shape, std::uint64_t count) {
  std::vector<double> data(count);
  for (std::uint64_t k = 0; k < count; ++k) data[k] = 0.5 + static_cast<double>((k * 7919) % 1013) / 16.0;
  auto storage = model::NumericStorage::floats(std::move(shape), std::move(data));
  if (!storage.ok()) throw InternalError("benchmark data does not fit its shape");
  return model::PlaceholderValue::numeric_array(std::move(storage).value());
}

// The placeholder's stored data read as an evaluated value, as every
// reference to the placeholder reads it: the storage gets one more share.
EvalValue placeholder_value(const model::PlaceholderValue& stored) {
  const auto& array = std::get<model::PlaceholderValue::Array>(stored.v);
  const auto& storage = std::get<model::NumericStorage>(array.data);
  return EvalValue::tensor(
      model::from_owned_array<EvalValue>(storage, [](ast::Number n) { return EvalValue::constant(n); }));
}

// The value of a decision variable x of shape [kCols]: element j is the
// variable with identifier j.
EvalValue decision_variables() {
  return EvalValue::tensor(TensorValue::from_fn(model::ArrayDims{kCols}, [](model::IndexView index) {
    return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(index[0])));
  }));
}

// ---- evidence, as the type checker records it ----------------------------

ast::LType scalar_type(ast::Stage stage) { return ast::LType(ast::make_scalar(stage, ast::ScalarKind::Float)); }

typing::TensorLikeSpec tensor_spec(std::size_t ndim, ast::Stage stage) {
  ast::TensorSpec spec;
  spec.shape.assign(ndim, ast::DimensionSpec::inferred());
  spec.element = scalar_type(stage);
  return typing::TensorLikeSpec::tensor(std::move(spec));
}

// `A[i]` on a matrix: the first axis fixed, the second kept whole.
typing::SubscriptDict row_subscript_dict() {
  return typing::SubscriptDict{
      typing::SubscriptDict::Kind::Tensor,
      typing::ArraySubscriptDict{typing::ArraySubscriptDict::Kind::TakingImage,
                                 {typing::AxisIndexDict::SingleIndex, typing::AxisIndexDict::TakeAll}}};
}

// `A[i] * x`: a static row times a dynamic row, element by element.
typing::BinaryNumericDict product_dict() {
  return typing::BinaryNumericDict(typing::binary_numeric_dict::TensorLikeVsTensorLike{
      tensor_spec(1, ast::Stage::Dynamic),
      typing::BinaryNumericDictBox(typing::BinaryNumericDict(typing::binary_numeric_dict::Scalar{}))});
}

// `sum(t)` over every element of a one-axis tensor.
typing::TensorFoldDict full_sum_dict(ast::Stage stage) {
  return typing::TensorFoldDict{typing::FullTensorFoldDict{typing::monoid_dict::Scalar{}, tensor_spec(1, stage)}};
}

// ---- the evaluation steps -------------------------------------------------

EvalValue ok_or_throw(EvalResult<EvalValue> r) {
  if (!r.ok()) throw InternalError("evaluation failed: " + r.error().error.message());
  return std::move(r).value();
}

// `A[i]`: row i of the matrix, a lazy view of the stored data.
EvalValue eval_row(const typing::SubscriptDict&, EvalValue matrix, std::uint64_t i) {
  TensorValue t = matrix.as<ValueKind::Tensor>();
  const model::ArrayIndex position{i};
  return EvalValue::tensor(t.select(0, model::IndexView(position.data(), position.size())).remove_axis(0));
}

// `sum(t)` over every element of a tensor.
EvalValue eval_sum(const typing::TensorFoldDict&, EvalValue tensor) {
  TensorValue t = tensor.as<ValueKind::Tensor>();
  auto reduced = reduce_values_strict(OverloadedFoldOp::Sum,
                                      make_value_stream([it = t.iter()]() mutable { return it.next(); }));
  if (!reduced.ok()) throw InternalError("evaluation failed: " + reduced.error().error.message());
  return EvalValue::function(std::move(reduced).value());
}

// The 10^3 functions `sum(A[i] * x)`, one per row.
std::vector<ArithmeticFunction> eval_matrix_rows(const model::PlaceholderValue& stored, const EvalValue& x,
                                                 const typing::SubscriptDict& subscript,
                                                 const typing::BinaryNumericDict& product,
                                                 const typing::TensorFoldDict& sum) {
  std::vector<ArithmeticFunction> out;
  out.reserve(kRows);
  for (std::uint64_t i = 0; i < kRows; ++i) {
    EvalValue row = eval_row(subscript, placeholder_value(stored), i);
    EvalValue terms = ok_or_throw(eval_binary_numeric(product, BinaryNumericOp::Mul, std::move(row), x));
    EvalValue f = eval_sum(sum, std::move(terms));
    if (f.kind() != ValueKind::Function) throw InternalError("a row did not evaluate to a function");
    out.push_back(std::get<ArithmeticFunction>(std::move(f.variant())));
  }
  return out;
}

void convert_all(benchmark::State& state, const std::vector<ArithmeticFunction>& functions) {
  for (const auto& f : functions) {
    auto converted = into_zelqa_function(f);
    if (!converted.ok()) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(converted);
  }
}

// ---- benchmarks -------------------------------------------------------------

void BM_SumPlaceholder(benchmark::State& state) {
  const auto stored = float_placeholder(model::ArrayDims{kVectorLength}, kVectorLength);
  const auto dict = full_sum_dict(ast::Stage::Static);
  for (auto _ : state) {
    EvalValue total = eval_sum(dict, placeholder_value(stored));
    benchmark::DoNotOptimize(total);
  }
  set_rate(state, kVectorLength);
}
BENCHMARK(BM_SumPlaceholder)->Unit(benchmark::kMillisecond);

struct MatrixSetup {
  model::PlaceholderValue stored = float_placeholder(model::ArrayDims{kRows, kCols}, kRows * kCols);
  EvalValue x = decision_variables();
  typing::SubscriptDict subscript = row_subscript_dict();
  typing::BinaryNumericDict product = product_dict();
  typing::TensorFoldDict sum = full_sum_dict(ast::Stage::Dynamic);

  std::vector<ArithmeticFunction> evaluate() const { return eval_matrix_rows(stored, x, subscript, product, sum); }
};

void BM_MatrixRowsEvaluate(benchmark::State& state) {
  const MatrixSetup setup;
  for (auto _ : state) {
    auto functions = setup.evaluate();
    benchmark::DoNotOptimize(functions);
  }
  set_rate(state, kRows * kCols);
}
BENCHMARK(BM_MatrixRowsEvaluate)->Unit(benchmark::kMillisecond);

void BM_MatrixRowsConvert(benchmark::State& state) {
  const MatrixSetup setup;
  const auto functions = setup.evaluate();
  for (auto _ : state) convert_all(state, functions);
  set_rate(state, kRows * kCols);
}
BENCHMARK(BM_MatrixRowsConvert)->Unit(benchmark::kMillisecond);

void BM_MatrixRowsEvaluateAndConvert(benchmark::State& state) {
  const MatrixSetup setup;
  for (auto _ : state) convert_all(state, setup.evaluate());
  set_rate(state, kRows * kCols);
}
BENCHMARK(BM_MatrixRowsEvaluateAndConvert)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
