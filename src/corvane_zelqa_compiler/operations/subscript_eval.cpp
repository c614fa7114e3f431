// Subscript evaluation of tuples, tensors and dictionaries; jagged arrays
// go to jagged_subscript_eval.
#include "corvane_zelqa_compiler/operations/subscript_eval.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "corvane_model/element_fn.h"
#include "corvane_typing/type_error.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/errors/value_print.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "corvane_zelqa_compiler/operations/dict_key_values.h"
#include "corvane_zelqa_compiler/operations/jagged_subscript_eval.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using typing::AxisIndexDict;
using typing::SubscriptDict;

constexpr std::uint64_t kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

bool any_neutral(std::span<const EvalValue> values) {
  return std::any_of(values.begin(), values.end(), [](const EvalValue& v) { return v.kind() == ValueKind::Neutral; });
}

EvalValue stuck_subscript(EvalValue subject, std::vector<EvalValue> subscripts) {
  return EvalValue::neutral(fv::subscript(std::move(subject), std::move(subscripts)));
}

CompileError index_out_of_bound(std::uint64_t index, std::uint64_t dim, std::uint64_t size) {
  return compile_error(CompilerError::index_out_of_bound(index, dim, size));
}

// ---------------------------------------------------------------- tuples

EvalResult<EvalValue> eval_tuple_subscript(EvalValue subject, std::vector<EvalValue> subscripts) {
  if (subscripts.empty()) return subject;
  const std::uint64_t n = CORVANE_TRY(into_natural_subscript(std::move(subscripts.front())));
  if (subject.kind() == ValueKind::Neutral) {
    // A stuck tuple keeps its position as an integer constant.
    if (n > kMaxSigned)
      return err(compile_error(CompilerError::impossible(fmt::format("Tuple position {} is out of range", n))));
    std::vector<EvalValue> position;
    position.push_back(EvalValue::constant(ast::Number(static_cast<std::int64_t>(n))));
    return stuck_subscript(std::move(subject), std::move(position));
  }
  std::vector<EvalValue> items = CORVANE_TRY(into_tuple(std::move(subject)));
  if (n >= items.size()) {
    return err(compile_error(CompilerError::impossible(
        fmt::format("Tuple position {} is out of range for a tuple of {} items", n, items.size()))));
  }
  return std::move(items[static_cast<std::size_t>(n)]);
}

// ---------------------------------------------------------------- tensors

// The positions a slice selects on an axis: first, first + step, ...
// (count of them), all below the axis length.
struct AxisPositions {
  std::uint64_t first = 0;
  std::int64_t step = 1;
  std::uint64_t count = 0;
};

// |step| of a non-zero step, also for the least integer.
std::uint64_t magnitude(std::int64_t step) {
  return step < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(step) : static_cast<std::uint64_t>(step);
}

// The slice on an axis of `length`: nothing when all three bounds are
// absent (the axis stays whole). The positions are those of
// slice_positions over the resolved bounds, counted instead of listed so
// that a long axis costs nothing; the bounds are taken as the exact
// naturals they are.
EvalResult<std::optional<AxisPositions>> resolve_slice(const SliceValue& slice, std::uint64_t axis,
                                                       std::uint64_t length) {
  if (!slice.start() && !slice.stop() && !slice.step()) return std::optional<AxisPositions>();
  std::int64_t step = 1;
  if (slice.step()) {
    step = CORVANE_TRY(into_integer(*slice.step()));
    if (step == 0) return err(compile_error(CompilerError::step_cannot_be_zero("slice")));
  }
  std::optional<std::uint64_t> start;
  if (slice.start()) start = CORVANE_TRY(into_natural_subscript(*slice.start()));
  std::optional<std::uint64_t> stop;
  if (slice.stop()) stop = CORVANE_TRY(into_natural_subscript(*slice.stop()));

  AxisPositions out;
  out.step = step;
  const std::uint64_t stride = magnitude(step);
  if (step > 0) {
    const std::uint64_t first = start.value_or(0);
    const std::uint64_t end = stop ? std::min(*stop, length) : length;
    if (first >= end) return std::optional<AxisPositions>(out);
    out.first = first;
    out.count = (end - first - 1) / stride + 1;
    return std::optional<AxisPositions>(out);
  }
  // Descending: an absent stop lies one before position 0.
  if (!start && length == 0) return std::optional<AxisPositions>(out);
  const std::uint64_t first = start ? *start : length - 1;
  if (stop && first <= *stop) return std::optional<AxisPositions>(out);
  // The first position is the largest one.
  if (first >= length) return err(index_out_of_bound(first, axis, length));
  const std::uint64_t span = stop ? first - *stop - 1 : first;
  out.first = first;
  out.count = span / stride + 1;
  return std::optional<AxisPositions>(out);
}

// The positions of `axis` that `p` lists, as a view sharing the array's
// element function; entry i of the axis reads position first + i * step.
TensorValue select_positions(const TensorValue& array, std::size_t axis, const AxisPositions& p) {
  model::ArrayDims shape = array.shape();
  shape[axis] = p.count;
  return TensorValue(std::move(shape),
                     model::make_element_fn<EvalValue>([inner = array.element_fn(), axis, p](model::IndexView index) {
                       model::check_element_call_stack();
                       if (axis >= index.size() || index[axis] >= p.count)
                         throw InternalError("a sliced tensor was read outside its axis");
                       model::ArrayIndex moved(index.begin(), index.end());
                       // Exact modulo 2^64: the true position lies below the axis length.
                       moved[axis] = p.first + static_cast<std::uint64_t>(p.step) * index[axis];
                       return inner->call(moved);
                     }));
}

// Whether every subscript is one position on its own axis and together they
// name one element, so that the walk below would select each axis and then
// read the scalar left.
bool names_one_element(const typing::ArraySubscriptDict& shape, std::size_t ndim, std::size_t count) {
  if (shape.kind == typing::ArraySubscriptDict::Kind::TakingImage) return false;
  if (count != ndim || ndim > shape.axes.size()) return false;
  for (std::size_t pos = 0; pos < ndim; ++pos)
    if (shape.axes[pos] != AxisIndexDict::SingleIndex) return false;
  return true;
}

// The element `v[i, j]`: the positions converted and checked in the walk's
// order (last axis first), then one call of the array's element function,
// which the views of the walk would have reached at the same index.
EvalResult<EvalValue> read_element(const TensorValue& array, std::span<EvalValue> subscripts) {
  model::ArrayIndex index(subscripts.size(), 0);
  for (std::size_t pos = subscripts.size(); pos-- > 0;) {
    const std::uint64_t n = CORVANE_TRY(into_natural_subscript(std::move(subscripts[pos])));
    const std::uint64_t length = array.shape()[pos];
    if (n >= length) return err(index_out_of_bound(n, pos, length));
    index[pos] = n;
  }
  return array.call_element(index);
}

EvalResult<EvalValue> eval_tensor_subscript(const typing::ArraySubscriptDict& shape, EvalValue subject,
                                            std::vector<EvalValue> subscripts) {
  if (any_neutral(subscripts) || subject.kind() == ValueKind::Neutral)
    return stuck_subscript(std::move(subject), std::move(subscripts));
  TensorValue array = CORVANE_TRY(into_tensor(std::move(subject)));
  const std::size_t ndim = array.ndim();
  if (!reference_evaluation() && names_one_element(shape, ndim, subscripts.size()))
    return read_element(array, subscripts);
  const std::size_t m = std::min(ndim, shape.axes.size());
  std::vector<std::size_t> removed;
  // The last position first, so the last axis reports its failure first.
  for (std::size_t pos = std::max(m, subscripts.size()); pos-- > 0;) {
    if (pos >= m) return err(overflowed_subscript_error(subscripts[pos], ndim));
    if (pos >= subscripts.size()) continue;
    EvalValue sub = std::move(subscripts[pos]);
    const std::uint64_t length = array.shape()[pos];
    switch (shape.axes[pos]) {
      case AxisIndexDict::SingleIndex: {
        const std::uint64_t n = CORVANE_TRY(into_natural_subscript(std::move(sub)));
        if (n >= length) return err(index_out_of_bound(n, pos, length));
        const std::uint64_t one[] = {n};
        array = array.select(pos, one);
        removed.push_back(pos);
        break;
      }
      case AxisIndexDict::TakeAll:
        break;
      case AxisIndexDict::TakeImageAlongSet: {
        const std::uint64_t n = CORVANE_TRY(into_natural_subscript(std::move(sub)));
        if (n >= length) return err(index_out_of_bound(n, pos, length));
        const std::uint64_t one[] = {n};
        array = array.select(pos, one);
        break;
      }
      case AxisIndexDict::TakeImageSlice: {
        const SliceValue slice = CORVANE_TRY(into_slice_subscript(std::move(sub)));
        const std::optional<AxisPositions> positions = CORVANE_TRY(resolve_slice(slice, pos, length));
        if (positions) array = select_positions(array, pos, *positions);
        break;
      }
    }
  }
  for (std::size_t axis : removed) array = std::move(array).remove_axis(axis);
  if (shape.kind == typing::ArraySubscriptDict::Kind::TakingImage) return EvalValue::tensor(std::move(array));
  std::optional<EvalValue> element = array.as_scalar();
  if (!element) {
    return err(compile_error(CompilerError::impossible(
        fmt::format("A subscript into an element left an array of {} axes", array.ndim()))));
  }
  return std::move(*element);
}

// ---------------------------------------------------------------- dictionaries

// The key the subscripts make: one subscript is the key itself, several
// its components; a failed subscript keeps its own error rather than a
// conversion text.
EvalResult<DictKeyComponents> dict_key_of_subscripts(std::span<const EvalValue> subscripts) {
  for (const EvalValue& s : subscripts)
    if (const ErrorValue* e = s.get_if<ValueKind::Error>()) return err(error_of(*e));
  DictKeyComponents key;
  if (subscripts.size() == 1) {
    auto k = dict_key_of_value(subscripts.front());
    if (!k.ok()) return err(from_conversion_error(std::move(k).error()));
    return std::move(k).value();
  }
  key.reserve(subscripts.size());
  for (const EvalValue& s : subscripts) {
    auto c = dict_key_component(s);
    if (!c.ok()) return err(from_conversion_error(std::move(c).error()));
    key.push_back(std::move(c).value());
  }
  return key;
}

// The entry at `key`, or InvalidDictKey naming the subscripts.
EvalResult<EvalValue> dict_entry(const DictValue& dict, const DictKeyComponents& key,
                                 std::span<const EvalValue> subscripts) {
  if (dict_contains_key(dict, key)) {
    std::optional<EvalValue> value = dict_get_key(dict, key);
    if (value) return std::move(*value);
  }
  return err(invalid_dict_key_error(subscripts));
}

EvalResult<EvalValue> eval_dict_subscript(EvalValue subject, std::vector<EvalValue> subscripts) {
  if (subject.kind() == ValueKind::Neutral) return stuck_subscript(std::move(subject), std::move(subscripts));
  const DictKeyComponents key = CORVANE_TRY(dict_key_of_subscripts(subscripts));
  const DictValue dict = CORVANE_TRY(into_dict(std::move(subject)));
  return dict_entry(dict, key, subscripts);
}

}  // namespace

EvalResult<std::uint64_t> into_natural_subscript(EvalValue v) {
  ast::Number n = CORVANE_TRY(into_number(std::move(v)));
  auto index = number_as_index(n);
  if (!index.ok()) return err(from_conversion_error(std::move(index).error()));
  return static_cast<std::uint64_t>(index.value());
}

CompileError overflowed_subscript_error(const EvalValue& subscript, std::uint64_t dims) {
  return compile_error(
      CompilerError::impossible(fmt::format("Overflowed subscript: {} exceeds {}", format_value(subscript), dims)));
}

EvalResult<SliceValue> into_slice_subscript(EvalValue v) {
  if (const SliceValue* s = v.get_if<ValueKind::Slice>()) return *s;
  if (const ErrorValue* e = v.get_if<ValueKind::Error>()) return err(error_of(*e));
  return err(compile_error(CompilerError::type_error(typing::TypeError(
      typing::te::Impossible{"Inconsistent types! Operator accepts a slice, but got " + v.kind_name()}))));
}

CompileError invalid_dict_key_error(std::span<const EvalValue> subscripts) {
  if (subscripts.size() == 1) return compile_error(CompilerError::invalid_dict_key(subscripts.front()));
  return compile_error(
      CompilerError::invalid_dict_key(EvalValue::tuple(std::vector<EvalValue>(subscripts.begin(), subscripts.end()))));
}

std::vector<std::int64_t> slice_positions(std::int64_t start, std::int64_t stop, std::int64_t step, bool descending) {
  // A step against the direction (or 0) would walk until it overflows.
  if (descending ? step >= 0 : step <= 0) throw InternalError("slice positions walk against their direction");
  std::vector<std::int64_t> out;
  if (descending ? !(start > stop) : !(start < stop)) return out;
  std::int64_t at = start;
  out.push_back(at);
  for (;;) {
    std::int64_t next = 0;
    if (__builtin_add_overflow(at, step, &next)) break;
    if (descending ? !(next > stop) : !(next < stop)) break;
    out.push_back(next);
    at = next;
  }
  return out;
}

bool reads_tensor_element(const SubscriptDict& dict, const EvalValue& subject, std::size_t count) {
  if (dict.kind != SubscriptDict::Kind::Tensor) return false;
  const TensorValue* array = subject.get_if<ValueKind::Tensor>();
  return array != nullptr && names_one_element(dict.array, array->ndim(), count);
}

std::optional<EvalResult<EvalValue>> read_element_in_place(const SubscriptDict& dict, const EvalValue& subject,
                                                           std::span<EvalValue> subscripts) {
  // The conditions under which eval_tensor_subscript reaches read_element
  // with the subject's own array.
  if (reference_evaluation()) return std::nullopt;
  if (dict.kind == SubscriptDict::Kind::Dict) {
    // eval_dict_subscript on a dictionary subject, which converts to itself.
    const DictValue* entries = subject.get_if<ValueKind::Dict>();
    if (entries == nullptr) return std::nullopt;
    EvalResult<DictKeyComponents> key = dict_key_of_subscripts(subscripts);
    if (!key.ok()) return EvalResult<EvalValue>(err(std::move(key).error()));
    return dict_entry(*entries, key.value(), subscripts);
  }
  if (any_neutral(subscripts) || !reads_tensor_element(dict, subject, subscripts.size())) return std::nullopt;
  return read_element(*subject.get_if<ValueKind::Tensor>(), subscripts);
}

EvalResult<EvalValue> eval_subscript(const SubscriptDict& dict, EvalValue subject, std::vector<EvalValue> subscripts) {
  switch (dict.kind) {
    case SubscriptDict::Kind::Tuple:
      return eval_tuple_subscript(std::move(subject), std::move(subscripts));
    case SubscriptDict::Kind::Tensor:
      return eval_tensor_subscript(dict.array, std::move(subject), std::move(subscripts));
    case SubscriptDict::Kind::Jagged:
      return eval_jagged_subscript(dict.array, std::move(subject), std::move(subscripts));
    case SubscriptDict::Kind::Dict:
      return eval_dict_subscript(std::move(subject), std::move(subscripts));
  }
  throw InternalError("unknown subscript evidence");
}

}  // namespace corvane::compiler
