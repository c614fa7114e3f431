// Lazy integer ranges and label sets.
#include "corvane_zelqa_compiler/operations/ranges.h"

#include <fmt/format.h>

#include <utility>

#include "corvane_zelqa_compiler/values/set_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

// Counts and builds integer ranges as lazy sets, and turns label lists into arrays of values.
// eval_range checks its three operands, unpacks them, rejects a zero step and gets the length from
// range_count; the array it returns captures start, step and length and computes an element on
// each read. Labels, by contrast, are copied at once.
bool is_integer_constant(const EvalValue& v) {
  const auto* n = v.get_if<ValueKind::Constant>();
  return n != nullptr && n->is_integer();
}

// Requires an integer constant: std::get throws on another alternative, so is_integer_constant has
// to be checked first.
std::int64_t integer_of(const EvalValue& v) { return std::get<std::int64_t>(v.as<ValueKind::Constant>().value()); }

}  // namespace

std::uint64_t range_count(std::int64_t start, std::int64_t stop, std::int64_t step) {
  if (step == 0) throw InternalError("the count of a range with a zero step");
  // Distances and step magnitudes are taken as unsigned: the difference of
  // two 64-bit integers and |INT64_MIN| both fit.
  if (step > 0) {
    if (start >= stop) return 0;
    const std::uint64_t span = static_cast<std::uint64_t>(stop) - static_cast<std::uint64_t>(start);
    // Rounds up without adding step to span, which could overflow. For 0, 10, 3 the span is 10 and
    // (10 - 1) / 3 + 1 = 4, the elements 0, 3, 6, 9. The span is at least 1 here, so span - 1
    // cannot wrap.
    return (span - 1) / static_cast<std::uint64_t>(step) + 1;
  }
  if (start <= stop) return 0;
  const std::uint64_t span = static_cast<std::uint64_t>(start) - static_cast<std::uint64_t>(stop);
  // Negating INT64_MIN directly would overflow. Adding 1 first gives -INT64_MAX, whose negation
  // fits, and the last 1 is added unsigned, giving 2^63.
  const std::uint64_t magnitude = static_cast<std::uint64_t>(-(step + 1)) + 1;
  return (span - 1) / magnitude + 1;
}

EvalResult<EvalValue> eval_range(EvalValue start, EvalValue stop, EvalValue step) {
  if (!is_integer_constant(start) || !is_integer_constant(stop) || !is_integer_constant(step)) {
    return err(compile_error(CompilerError::impossible(
        fmt::format("Inconsistent types! Ranges should be composed of naturals/integers but got ({}, {}, {})",
                    start.kind_name(), stop.kind_name(), step.kind_name()))));
  }
  const std::int64_t a = integer_of(start);
  const std::int64_t b = integer_of(stop);
  const std::int64_t s = integer_of(step);
  if (s == 0) return err(compile_error(CompilerError::step_cannot_be_zero("range")));
  const std::uint64_t n = range_count(a, b, s);
  // Element i is start + i*step, which lies between start and stop for
  // every i < n: computed unsigned, it never wraps out of that interval.
  TensorValue values = TensorValue::from_fn(model::ArrayDims{n}, [a, s, n](model::IndexView index) {
    if (index.size() != 1 || index[0] >= n) throw InternalError("a range element outside the range was read");
    // A negative step works through modular arithmetic: with a = 5, s = -2 and index 2 the sum
    // wraps to 1.
    const std::uint64_t x = static_cast<std::uint64_t>(a) + index[0] * static_cast<std::uint64_t>(s);
    return EvalValue::constant(ast::Number(static_cast<std::int64_t>(x)));
  });
  return EvalValue::set(set::from_tensor(std::move(values)));
}

TensorValue collect_label_values(const std::vector<LabelValue>& labels) {
  std::vector<EvalValue> values;
  values.reserve(labels.size());
  for (const LabelValue& l : labels) {
    if (const auto* i = std::get_if<std::int64_t>(&l)) {
      values.push_back(EvalValue::constant(ast::Number(*i)));
    } else {
      values.push_back(EvalValue::string(std::get<std::string>(l)));
    }
  }
  return TensorValue::from_vec(std::move(values));
}

}  // namespace corvane::compiler
