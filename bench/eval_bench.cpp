// Evaluating expressions over instance data the way the compiler drives the
// evaluators: `sum(a)` over a placeholder of 10^6 floats, and the 10^3 rows
// `sum(A[i] * x)` of a 10^3 x 10^3 data matrix times 10^3 decision
// variables, evaluated into linear functions and converted into instance
// functions, each step apart and together; and `e = e + d[k] * x[k]` over
// the keys of a dictionary placeholder, each reference to `d` read anew.
// The matrix benchmarks also run on 10^2 rows of 10^4 (as many elements in
// longer sums), and the dictionary one at two sizes, so that a cost growing
// faster than the input shows as a falling rate. Every benchmark checks its
// result before timing. "elements/s" counts the array elements folded (for
// conversion, the linear terms converted; for the dictionary, the keys).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/type.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_model/numeric_storage.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/fold_dict.h"
#include "corvane_typing/subscript_dict.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "corvane_zelqa_compiler/operations/folds.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "corvane_zelqa_compiler/values/placeholder_data.h"

namespace {

using namespace corvane;
using namespace corvane::compiler;
using ast::BinaryNumericOp;
using ast::OverloadedFoldOp;

constexpr std::uint64_t kVectorLength = 1'000'000;
constexpr std::uint64_t kMatrixElements = 1'000'000;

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

// The value of a decision variable x of shape [cols]: element j is the
// variable with identifier j.
EvalValue decision_variables(std::uint64_t cols) {
  return EvalValue::tensor(TensorValue::from_fn(model::ArrayDims{cols}, [](model::IndexView index) {
    return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(index[0])));
  }));
}

// A dictionary placeholder from the integer keys 0 .. n-1 to floats.
model::PlaceholderValue dict_placeholder(std::uint64_t n) {
  std::vector<std::pair<model::DictKey, model::ElementValue>> entries;
  entries.reserve(n);
  for (std::uint64_t k = 0; k < n; ++k) {
    entries.emplace_back(model::DictKey::prim(model::PrimValue::integer(static_cast<std::int64_t>(k))),
                         model::ElementValue::scalar(ast::Number(1.5 + static_cast<double>(k % 101))));
  }
  return model::PlaceholderValue::dict(model::make_shared_value(model::dict_map_from_entries(std::move(entries))));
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

// `x[k]`: one element of a one-axis tensor.
typing::SubscriptDict element_subscript_dict() {
  return typing::SubscriptDict{
      typing::SubscriptDict::Kind::Tensor,
      typing::ArraySubscriptDict{typing::ArraySubscriptDict::Kind::IntoElement, {typing::AxisIndexDict::SingleIndex}}};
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

// `sum(a)` over a one-axis tensor of static floats taken as the set of its
// elements.
typing::NumericFoldDict numeric_sum_dict() {
  return typing::NumericFoldDict{
      typing::SetDict(typing::set_dict::TensorLike{tensor_spec(1, ast::Stage::Static),
                                                   ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Float)}),
      typing::monoid_dict::Scalar{}};
}

// ---- the evaluation steps -------------------------------------------------

EvalValue ok_or_throw(EvalResult<EvalValue> r) {
  if (!r.ok()) throw InternalError("evaluation failed: " + r.error().error.message());
  return std::move(r).value();
}

// The data matrix, the decision variables and the evidence of
// `sum(A[i] * x)`, built once per benchmark.
struct MatrixSetup {
  explicit MatrixSetup(std::uint64_t cols)
      : rows(kMatrixElements / cols),
        cols(cols),
        stored(float_placeholder(model::ArrayDims{rows, cols}, rows * cols)),
        x(decision_variables(cols)) {}

  // One function per row: the row read from the placeholder by subscript,
  // times x element by element, summed.
  std::vector<ArithmeticFunction> evaluate() const {
    std::vector<ArithmeticFunction> out;
    out.reserve(rows);
    for (std::uint64_t i = 0; i < rows; ++i) {
      std::vector<EvalValue> subscripts;
      subscripts.push_back(EvalValue::constant(ast::Number(static_cast<std::int64_t>(i))));
      EvalValue row = ok_or_throw(eval_subscript(subscript, data_value_to_eval_value(stored), std::move(subscripts)));
      EvalValue terms = ok_or_throw(eval_binary_numeric(product, BinaryNumericOp::Mul, std::move(row), x));
      EvalValue f = ok_or_throw(eval_fold_tensor_like(sum, OverloadedFoldOp::Sum, std::move(terms)));
      if (f.kind() != ValueKind::Function) throw InternalError("a row did not evaluate to a function");
      out.push_back(std::get<ArithmeticFunction>(std::move(f.variant())));
    }
    return out;
  }

  // Whether every function converts into a linear function of `cols`
  // terms: the benchmarks measure the intended work.
  bool converts_to_rows(const std::vector<ArithmeticFunction>& functions) const {
    if (functions.size() != rows) return false;
    for (const auto& f : functions) {
      auto converted = into_zelqa_function(f);
      if (!converted.ok()) return false;
      if (converted.value().kind() != zelqa::Function::Kind::Linear) return false;
      if (converted.value().num_terms() != cols) return false;
    }
    return true;
  }

  const std::uint64_t rows;
  const std::uint64_t cols;
  const model::PlaceholderValue stored;
  const EvalValue x;
  const typing::SubscriptDict subscript = row_subscript_dict();
  const typing::BinaryNumericDict product = product_dict();
  const typing::TensorFoldDict sum = full_sum_dict(ast::Stage::Dynamic);
};

// `e = e + d[k] * x[k]` for every key k of the dictionary placeholder, as
// the compiler evaluates a loop body: every reference to `d` reads the
// placeholder again.
struct DictSetup {
  explicit DictSetup(std::uint64_t n) : n(n), stored(dict_placeholder(n)), x(decision_variables(n)) {}

  ArithmeticFunction evaluate() const {
    const typing::BinaryNumericDict scalar(typing::binary_numeric_dict::Scalar{});
    EvalValue e = EvalValue::constant(ast::Number(0));
    for (std::uint64_t k = 0; k < n; ++k) {
      const EvalValue key = EvalValue::constant(ast::Number(static_cast<std::int64_t>(k)));
      EvalValue d_k = ok_or_throw(eval_subscript(dict, data_value_to_eval_value(stored), {key}));
      EvalValue x_k = ok_or_throw(eval_subscript(element, x, {key}));
      EvalValue term =
          ok_or_throw(eval_binary_numeric(scalar, BinaryNumericOp::Mul, std::move(d_k), std::move(x_k)));
      e = ok_or_throw(eval_binary_numeric(scalar, BinaryNumericOp::Add, std::move(e), std::move(term)));
    }
    if (e.kind() != ValueKind::Function) throw InternalError("the sum did not evaluate to a function");
    return std::get<ArithmeticFunction>(std::move(e.variant()));
  }

  bool converts_to_sum(const ArithmeticFunction& f) const {
    auto converted = into_zelqa_function(f);
    return converted.ok() && converted.value().kind() == zelqa::Function::Kind::Linear &&
           converted.value().num_terms() == n;
  }

  const std::uint64_t n;
  const model::PlaceholderValue stored;
  const EvalValue x;
  const typing::SubscriptDict dict = typing::SubscriptDict::dict();
  const typing::SubscriptDict element = element_subscript_dict();
};

// Runs a result check before timing; a false answer or an exception skips
// the benchmark with a message instead of timing the wrong work.
template <class F>
void check_before_timing(benchmark::State& state, const char* what, F check) {
  try {
    if (!check()) state.SkipWithError(what);
  } catch (const std::exception& e) {
    const std::string message = std::string(what) + ": " + e.what();
    state.SkipWithError(message.c_str());
  }
}

// False (and the benchmark skipped) at the first function that fails.
bool convert_all(benchmark::State& state, const std::vector<ArithmeticFunction>& functions) {
  for (const auto& f : functions) {
    auto converted = into_zelqa_function(f);
    if (!converted.ok()) {
      state.SkipWithError("conversion failed");
      return false;
    }
    benchmark::DoNotOptimize(converted);
  }
  return true;
}

// The sum of the stored floats in storage order, as the fold computes it.
double expected_total(const model::PlaceholderValue& stored) {
  const auto& storage = std::get<model::NumericStorage>(std::get<model::PlaceholderValue::Array>(stored.v).data);
  double total = 0.0;
  for (double v : storage.float_data()) total += v;
  return total;
}

bool is_total(const EvalValue& v, double expected) {
  const auto* f = v.get_if<ValueKind::Function>();
  if (f == nullptr || f->as_constant() == nullptr) return false;
  const auto* total = std::get_if<double>(&f->as_constant()->value());
  return total != nullptr && *total == expected;
}

// ---- benchmarks -------------------------------------------------------------

// `sum(a)`: the placeholder read as a tensor and folded whole.
void BM_SumPlaceholder(benchmark::State& state) {
  const auto stored = float_placeholder(model::ArrayDims{kVectorLength}, kVectorLength);
  const auto dict = full_sum_dict(ast::Stage::Static);
  auto run = [&] {
    return ok_or_throw(eval_fold_tensor_like(dict, OverloadedFoldOp::Sum, data_value_to_eval_value(stored)));
  };
  check_before_timing(state, "the sum is not the total of the data",
                      [&] { return is_total(run(), expected_total(stored)); });
  for (auto _ : state) {
    EvalValue total = run();
    benchmark::DoNotOptimize(total);
  }
  set_rate(state, kVectorLength);
}
BENCHMARK(BM_SumPlaceholder)->Unit(benchmark::kMillisecond);

// The same sum with the array iterated as the set of its elements.
void BM_SumPlaceholderAsSet(benchmark::State& state) {
  const auto stored = float_placeholder(model::ArrayDims{kVectorLength}, kVectorLength);
  const auto dict = numeric_sum_dict();
  auto run = [&] {
    return ok_or_throw(eval_numeric_fold(dict, OverloadedFoldOp::Sum, data_value_to_eval_value(stored)));
  };
  check_before_timing(state, "the sum is not the total of the data",
                      [&] { return is_total(run(), expected_total(stored)); });
  for (auto _ : state) {
    EvalValue total = run();
    benchmark::DoNotOptimize(total);
  }
  set_rate(state, kVectorLength);
}
BENCHMARK(BM_SumPlaceholderAsSet)->Unit(benchmark::kMillisecond);

void BM_MatrixRowsEvaluate(benchmark::State& state) {
  const MatrixSetup setup(static_cast<std::uint64_t>(state.range(0)));
  check_before_timing(state, "a row is not a linear function of every column",
                      [&] { return setup.converts_to_rows(setup.evaluate()); });
  for (auto _ : state) {
    auto functions = setup.evaluate();
    benchmark::DoNotOptimize(functions);
  }
  set_rate(state, kMatrixElements);
}
BENCHMARK(BM_MatrixRowsEvaluate)->ArgName("cols")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_MatrixRowsConvert(benchmark::State& state) {
  const MatrixSetup setup(static_cast<std::uint64_t>(state.range(0)));
  std::vector<ArithmeticFunction> functions;
  check_before_timing(state, "a row is not a linear function of every column", [&] {
    functions = setup.evaluate();
    return setup.converts_to_rows(functions);
  });
  for (auto _ : state) {
    if (!convert_all(state, functions)) break;
  }
  set_rate(state, kMatrixElements);
}
BENCHMARK(BM_MatrixRowsConvert)->ArgName("cols")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_MatrixRowsEvaluateAndConvert(benchmark::State& state) {
  const MatrixSetup setup(static_cast<std::uint64_t>(state.range(0)));
  check_before_timing(state, "a row is not a linear function of every column",
                      [&] { return setup.converts_to_rows(setup.evaluate()); });
  for (auto _ : state) {
    if (!convert_all(state, setup.evaluate())) break;
  }
  set_rate(state, kMatrixElements);
}
BENCHMARK(BM_MatrixRowsEvaluateAndConvert)->ArgName("cols")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_DictPlaceholderLookups(benchmark::State& state) {
  const DictSetup setup(static_cast<std::uint64_t>(state.range(0)));
  check_before_timing(state, "the sum is not a linear function of every key",
                      [&] { return setup.converts_to_sum(setup.evaluate()); });
  for (auto _ : state) {
    auto f = setup.evaluate();
    benchmark::DoNotOptimize(f);
  }
  set_rate(state, setup.n);
}
BENCHMARK(BM_DictPlaceholderLookups)->ArgName("keys")->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
