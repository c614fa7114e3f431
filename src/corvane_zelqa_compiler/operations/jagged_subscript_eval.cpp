// Jagged-array subscripts over the delayed jagged array's subscripted view.
#include "corvane_zelqa_compiler/operations/jagged_subscript_eval.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using typing::AxisIndexDict;

// Slice bounds are naturals; the slice rule caps them at the level's
// length, so a bound beyond the signed range caps the same way.
std::int64_t saturated(std::uint64_t n) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The minimum is taken while both sides are still unsigned. Casting first would turn 2^63 into a
  // negative bound, whereas here it becomes 2^63 - 1.
  return static_cast<std::int64_t>(std::min(n, kMax));
}

// Bounds are converted in the order start, stop, step, and the first one that fails decides the
// error. A bound left out stays unset in the result.
EvalResult<AxisOp> slice_axis_op(EvalValue subscript) {
  const SliceValue slice = CORVANE_TRY(into_slice_subscript(std::move(subscript)));
  if (!slice.start() && !slice.stop() && !slice.step()) return AxisOp::all();
  model::JaggedSlice out;
  if (slice.start()) out.start = saturated(CORVANE_TRY(into_natural_subscript(*slice.start())));
  if (slice.stop()) out.stop = saturated(CORVANE_TRY(into_index(*slice.stop())));
  if (slice.step()) {
    // The step is signed and is not saturated, so a negative one passes through; only zero, which
    // would never advance, is refused.
    const std::int64_t step = CORVANE_TRY(into_integer(*slice.step()));
    if (step == 0) return err(compile_error(CompilerError::step_cannot_be_zero("slice")));
    out.step = step;
  }
  return AxisOp::slice(out);
}

}  // namespace

EvalResult<AxisOp> subscript_to_axis_op(AxisIndexDict entry, EvalValue subscript) {
  switch (entry) {
    case AxisIndexDict::SingleIndex:
      return AxisOp::fixed(CORVANE_TRY(into_natural_subscript(std::move(subscript))));
    // The subscript is dropped without being converted, so this case cannot fail.
    case AxisIndexDict::TakeAll:
      return AxisOp::all();
    case AxisIndexDict::TakeImageAlongSet: {
      const std::uint64_t n = CORVANE_TRY(into_natural_subscript(std::move(subscript)));
      // At the largest n, n + 1 would wrap to 0, so n is kept. Normally 3 gives the slice 3..4;
      // from 2^63 - 1 upwards both ends saturate to the same value and the slice is empty.
      const std::uint64_t next = n == std::numeric_limits<std::uint64_t>::max() ? n : n + 1;
      return AxisOp::slice(model::JaggedSlice{saturated(n), saturated(next), std::nullopt});
    }
    case AxisIndexDict::TakeImageSlice:
      return slice_axis_op(std::move(subscript));
  }
  throw InternalError("unknown axis subscript evidence");
}

EvalResult<std::vector<AxisOp>> collect_axis_ops(std::uint64_t depth, std::span<const AxisIndexDict> entries,
                                                 std::span<const EvalValue> subscripts) {
  std::vector<AxisOp> ops;
  ops.reserve(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (k >= subscripts.size()) {
      ops.push_back(AxisOp::all());
      continue;
    }
    ops.push_back(CORVANE_TRY(subscript_to_axis_op(entries[k], subscripts[k])));
  }
  // Checked after the loop, so a conversion failure in an earlier subscript is returned first.
  // With two entries and four subscripts, subscripts[2] is the one named.
  if (subscripts.size() > entries.size()) return err(overflowed_subscript_error(subscripts[entries.size()], depth));
  return ops;
}

EvalResult<EvalValue> eval_jagged_subscript(const typing::ArraySubscriptDict& shape, EvalValue subject,
                                            std::vector<EvalValue> subscripts) {
  // This test comes before any conversion, so a stuck expression keeps its subject and subscripts
  // as they were given. Only the kind of each subscript itself is looked at, not what it contains.
  const bool stuck = std::any_of(subscripts.begin(), subscripts.end(),
                                 [](const EvalValue& v) { return v.kind() == ValueKind::Neutral; });
  if (stuck || subject.kind() == ValueKind::Neutral)
    return EvalValue::neutral(fv::subscript(std::move(subject), std::move(subscripts)));
  JaggedValue array = CORVANE_TRY(into_jagged_array(std::move(subject)));
  // The subscripts are only lent here, because the out-of-bound error below still needs them. The
  // depth is likewise read before the array is moved into its view.
  std::vector<AxisOp> ops = CORVANE_TRY(collect_axis_ops(array.dim(), shape.axes, subscripts));
  std::optional<JaggedValue> view = std::move(array).subscript(std::move(ops));
  if (!view) return err(compile_error(CompilerError::jagged_subscript_out_of_bound(std::move(subscripts))));
  if (shape.kind == typing::ArraySubscriptDict::Kind::TakingImage) return EvalValue::jagged(std::move(*view));
  std::optional<EvalValue> element = view->root_element();
  if (!element)
    return err(compile_error(CompilerError::impossible("A subscript into an element did not reach a leaf")));
  return std::move(*element);
}

}  // namespace corvane::compiler
