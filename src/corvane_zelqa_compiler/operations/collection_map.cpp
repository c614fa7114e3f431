// Map, filter, flat_map and roll on evaluated operands.
#include "corvane_zelqa_compiler/operations/collection_map.h"

#include <utility>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/to_set.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using Prepare = EvalResult<EvalValue> (*)(EvalValue);
using Record = FunctionValue (*)(Side, EvalValue, EvalValue);

// The decision every operation of this file makes first. With a stuck
// operand the result is the operation recorded with its side; the operand
// that is not stuck is prepared (converted and kept as a value) first, and
// a failure of that preparation fails the operation. Nothing when neither
// operand is stuck: the caller performs the operation.
EvalResult<std::optional<EvalValue>> record_if_stuck(EvalValue& first, EvalValue& second, Prepare prepare_first,
                                                     Prepare prepare_second, Record record) {
  // Both kinds are read up front, before either operand can be moved from.
  const bool first_stuck = first.kind() == ValueKind::Neutral;
  const bool second_stuck = second.kind() == ValueKind::Neutral;
  using Stuck = std::optional<EvalValue>;
  // With both stuck there is nothing to convert, so neither prepare function runs.
  if (first_stuck && second_stuck)
    return Stuck(EvalValue::neutral(record(Side::BothStuck, std::move(first), std::move(second))));
  if (first_stuck) {
    // The preparation runs before the record is built, so a failure returns here and no Neutral
    // value is made. For a map with a stuck function and a tensor, prepare_tensor converts the
    // tensor and the record carries LeftStuck.
    EvalValue prepared = CORVANE_TRY(prepare_second(std::move(second)));
    return Stuck(EvalValue::neutral(record(Side::LeftStuck, std::move(first), std::move(prepared))));
  }
  if (second_stuck) {
    EvalValue prepared = CORVANE_TRY(prepare_first(std::move(first)));
    return Stuck(EvalValue::neutral(record(Side::RightStuck, std::move(prepared), std::move(second))));
  }
  // On this path neither operand has been touched, which is why callers may still move from both
  // after an empty result.
  return Stuck();
}

// The prepare functions convert and wrap again, so a recorded operand has the kind the operation
// expects and a wrong kind fails now rather than when the stuck operation is taken up.
EvalResult<EvalValue> prepare_lambda(EvalValue v) { return EvalValue::lam(CORVANE_TRY(into_lambda(std::move(v)))); }
EvalResult<EvalValue> prepare_tensor(EvalValue v) { return EvalValue::tensor(CORVANE_TRY(into_tensor(std::move(v)))); }
EvalResult<EvalValue> prepare_jagged(EvalValue v) {
  return EvalValue::jagged(CORVANE_TRY(into_jagged_array(std::move(v))));
}
EvalResult<EvalValue> prepare_integer(EvalValue v) {
  return EvalValue::constant(ast::Number(CORVANE_TRY(into_integer(std::move(v)))));
}
// A collection read as a set is kept as it is until the set is needed;
// only a failure it carries is reported.
EvalResult<EvalValue> prepare_set_operand(EvalValue v) {
  if (const auto* e = v.get_if<ValueKind::Error>()) return err(CompileError(error_of(*e)));
  return v;
}

// These wrappers give the fv builders the exact signature of Record, so that record_if_stuck can
// take them as plain function pointers.
FunctionValue record_map(Side side, EvalValue a, EvalValue b) { return fv::map(side, std::move(a), std::move(b)); }
FunctionValue record_filter(Side side, EvalValue a, EvalValue b) {
  return fv::filter(side, std::move(a), std::move(b));
}
FunctionValue record_flat_map(Side side, EvalValue a, EvalValue b) {
  return fv::flat_map(side, std::move(a), std::move(b));
}

// The collection as a set, after the function: a stuck operand's record or
// the function and the set.
struct SetOperands {
  Lambda fun;
  SetValue inner;
};
// The order fixes which failure is reported: the function's conversion first, then an error the
// collection carries, then the conversion of the collection to a set by its evidence. Neither
// operand may be Neutral here; callers run record_if_stuck first.
EvalResult<SetOperands> set_operands(EvalValue func, EvalValue collection, const typing::SetDict& dict) {
  Lambda fun = CORVANE_TRY(into_lambda(std::move(func)));
  if (const auto* e = collection.get_if<ValueKind::Error>()) return err(CompileError(error_of(*e)));
  SetValue inner = CORVANE_TRY(eval_to_set(dict, std::move(collection)));
  return SetOperands{std::move(fun), std::move(inner)};
}

}  // namespace

EvalResult<EvalValue> eval_map(const typing::FunctorDict& dict, EvalValue func, EvalValue collection) {
  if (const auto* set = std::get_if<typing::SetDict>(&dict.v))
    return eval_map_set(std::move(func), std::move(collection), *set);
  // Evidence that is not a SetDict must be a TensorLikeSpec, since std::get throws on any other
  // alternative.
  const auto& spec = std::get<typing::TensorLikeSpec>(dict.v);
  if (spec.is_tensor()) return eval_map_tensor(std::move(func), std::move(collection));
  return eval_map_jagged(std::move(func), std::move(collection));
}

EvalResult<EvalValue> eval_map_tensor(EvalValue func, EvalValue collection) {
  // The operands are passed by reference and are moved from only when one of them is stuck, so the
  // conversions below still find them whole.
  auto stuck = CORVANE_TRY(record_if_stuck(func, collection, prepare_lambda, prepare_tensor, record_map));
  if (stuck) return std::move(*stuck);
  Lambda fun = CORVANE_TRY(into_lambda(std::move(func)));
  TensorValue tensor = CORVANE_TRY(into_tensor(std::move(collection)));
  // The lambda moves into the closure because the lazy tensor outlives this call and applies it on
  // later reads.
  return EvalValue::tensor(
      std::move(tensor).map<EvalValue>([fun = std::move(fun)](EvalValue&& x) { return fun.apply(std::move(x)); }));
}

EvalResult<EvalValue> eval_map_jagged(EvalValue func, EvalValue collection) {
  auto stuck = CORVANE_TRY(record_if_stuck(func, collection, prepare_lambda, prepare_jagged, record_map));
  if (stuck) return std::move(*stuck);
  Lambda fun = CORVANE_TRY(into_lambda(std::move(func)));
  JaggedValue jagged = CORVANE_TRY(into_jagged_array(std::move(collection)));
  return EvalValue::jagged(
      std::move(jagged).map<EvalValue>([fun = std::move(fun)](EvalValue&& x) { return fun.apply(std::move(x)); }));
}

EvalResult<EvalValue> eval_map_set(EvalValue func, EvalValue collection, const typing::SetDict& dict) {
  // prepare_set_operand does not use the set evidence, so a collection recorded beside a stuck
  // function is still in its original form. Only the path below turns it into a set.
  auto stuck = CORVANE_TRY(record_if_stuck(func, collection, prepare_lambda, prepare_set_operand, record_map));
  if (stuck) return std::move(*stuck);
  SetOperands ops = CORVANE_TRY(set_operands(std::move(func), std::move(collection), dict));
  return EvalValue::set(set::map(std::move(ops.fun), std::move(ops.inner)));
}

EvalResult<EvalValue> eval_filter(EvalValue predicate, EvalValue collection, const typing::FilterDict& dict) {
  auto stuck =
      CORVANE_TRY(record_if_stuck(predicate, collection, prepare_lambda, prepare_set_operand, record_filter));
  if (stuck) return std::move(*stuck);
  // The predicate takes the function's place in set_operands, and only the domain part of the
  // evidence is needed to read the collection as a set.
  SetOperands ops = CORVANE_TRY(set_operands(std::move(predicate), std::move(collection), dict.domain_to_set));
  return EvalValue::set(set::filter(std::move(ops.fun), std::move(ops.inner)));
}

EvalResult<EvalValue> eval_flat_map(EvalValue func, EvalValue collection, const typing::FlatMapDict& dict) {
  auto stuck = CORVANE_TRY(record_if_stuck(func, collection, prepare_lambda, prepare_set_operand, record_flat_map));
  if (stuck) return std::move(*stuck);
  SetOperands ops = CORVANE_TRY(set_operands(std::move(func), std::move(collection), dict.domain_to_set));
  // The domain evidence has been used up by set_operands. The codomain evidence goes along with
  // the lazy set, because the function's results exist only once elements are read.
  return EvalValue::set(
      set::flat_map(std::move(ops.fun), std::move(ops.inner), typing::make_evidence(dict.codomain_to_set)));
}

// The stuck cases are written out here because Record has no room for the axis, which the recorded
// roll must keep.
EvalResult<EvalValue> eval_roll(EvalValue array, EvalValue offset, std::optional<std::uint64_t> axis) {
  const bool array_stuck = array.kind() == ValueKind::Neutral;
  const bool offset_stuck = offset.kind() == ValueKind::Neutral;
  if (array_stuck || offset_stuck) {
    // The side is settled before the operands are reassigned below. A stuck array with a plain
    // offset gives LeftStuck, and the reverse gives RightStuck.
    const Side side = array_stuck && offset_stuck ? Side::BothStuck
                      : array_stuck              ? Side::LeftStuck
                                                 : Side::RightStuck;
    if (!array_stuck) array = CORVANE_TRY(prepare_tensor(std::move(array)));
    if (!offset_stuck) offset = CORVANE_TRY(prepare_integer(std::move(offset)));
    return EvalValue::neutral(fv::roll(side, std::move(array), std::move(offset), axis));
  }
  TensorValue tensor = CORVANE_TRY(into_tensor(std::move(array)));
  // The offset is converted before the early returns, so a bad offset fails even where the roll
  // would leave the array unchanged.
  const std::int64_t shift = CORVANE_TRY(into_integer(std::move(offset)));
  const std::size_t ndim = tensor.ndim();
  // This must come before the default axis is computed: with ndim 0, ndim - 1 would wrap around to
  // a huge unsigned value.
  if (ndim == 0) return EvalValue::tensor(std::move(tensor));
  // For an array with 3 axes the default is axis 2, and a given axis of 3 or more is caught by the
  // next check.
  const std::uint64_t a = axis.value_or(ndim - 1);
  // roll leaves the array unchanged for an axis beyond the last.
  if (a >= ndim) return EvalValue::tensor(std::move(tensor));
  // With 4 elements along the axis and a shift of 1, element 0 reads element 3 and element 1 reads
  // element 0.
  return EvalValue::tensor(std::move(tensor).roll(static_cast<std::size_t>(a), shift));
}

}  // namespace corvane::compiler
