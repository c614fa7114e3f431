// The conversions of evaluated values and numbers.
#include "corvane_zelqa_compiler/operations/value_conversions.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "support/print_quote.h"

namespace corvane::compiler {

namespace {

using typing::ConversionError;

// 2^63 and 2^64 as doubles (both exact).
constexpr double kTwo63Double = 9223372036854775808.0;
// Turns evaluated values into the kind an evaluator asks for, and numbers into 64-bit integers,
// naturals and indices. The value conversions test the kind, then move or read the payload out,
// and send anything else through one refusal helper. The integer conversions run in two stages:
// the value becomes a number first, unwrapping zero-dimensional tensors, and the number is then
// checked for range and integrality. Conversion errors of the second stage are wrapped into
// compile errors on the way out.
constexpr double kTwo64 = 18446744073709551616.0;

CompileError failure(const EvalValue& v, std::string_view to) {
  return from_conversion_error(ConversionError::could_not_convert(v.kind_name(), std::string(to)));
}

// The error an unaccepted value fails with: its own when it is an Error.
CompileError refuse(EvalValue v, std::string_view to) {
  // An Error value hands on the failure it already holds, so the first cause is reported and not a
  // conversion from the Error kind.
  if (const ErrorValue* e = v.get_if<ValueKind::Error>()) return error_of(*e);
  return failure(v, to);
}

// The enumerator is used as the variant index, so the order of ValueKind must match the order of
// the variant's alternatives. Callers test the kind first, since std::get throws on a mismatch.
// The result is returned by value, which lets a caller overwrite v afterwards.
template <ValueKind K>
auto take(EvalValue& v) {
  return std::move(std::get<static_cast<std::size_t>(K)>(v.variant()));
}

// Bridges the two error types: number conversions fail with a ConversionError, evaluators with a
// CompileError.
template <class T>
EvalResult<T> wrap(Result<T, ConversionError> r) {
  if (r.ok()) return std::move(r).value();
  return err(from_conversion_error(std::move(r).error()));
}

// The upper bound is exclusive because 2^63 and 2^64 are exact doubles that do not fit the target
// type, and casting them would be undefined. The lower bound is inclusive, so -2^63 passes for
// i64.
bool integral_in(double x, double low, double high) {
  // NaN fails every comparison; the infinities fail the range.
  return x >= low && x < high && std::trunc(x) == x;
}

std::string float_from(double x) { return "floating point number " + format_float_positional(x); }

}  // namespace

std::string number_display(const ast::Number& n) {
  if (n.is_integer()) return std::to_string(std::get<std::int64_t>(n.value()));
  return format_float_positional(std::get<double>(n.value()));
}

Result<std::int64_t, ConversionError> number_as_integer(const ast::Number& n) {
  if (n.is_integer()) return std::get<std::int64_t>(n.value());
  const double x = std::get<double>(n.value());
  // The check must come before the cast. 3.0 gives 3, while 2.5 fails on trunc and 2^63 fails on
  // the range.
  if (integral_in(x, -kTwo63Double, kTwo63Double)) return static_cast<std::int64_t>(x);
  return err(ConversionError::could_not_convert(float_from(x), "i64"));
}

Result<std::uint64_t, ConversionError> number_as_natural(const ast::Number& n) {
  if (n.is_integer()) {
    const std::int64_t i = std::get<std::int64_t>(n.value());
    // The sign is tested before the cast, which would otherwise turn -1 into 2^64 - 1.
    if (i >= 0) return static_cast<std::uint64_t>(i);
    return err(ConversionError::value_out_of_range(std::to_string(i), "non-negative integers"));
  }
  const double x = std::get<double>(n.value());
  // Negative zero compares equal to 0.0, so it passes the lower bound and becomes 0.
  if (integral_in(x, 0.0, kTwo64)) return static_cast<std::uint64_t>(x);
  return err(ConversionError::could_not_convert(float_from(x), "u64"));
}

Result<std::size_t, ConversionError> number_as_index(const ast::Number& n) {
  // The float range below is tested against 2^64, which is the right limit only when size_t has 64
  // bits.
  static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "indices are 64-bit");
  if (n.is_integer()) {
    const std::int64_t i = std::get<std::int64_t>(n.value());
    if (i >= 0) return static_cast<std::size_t>(i);
    return err(ConversionError::could_not_convert("negative integer " + std::to_string(i), "usize"));
  }
  const double x = std::get<double>(n.value());
  if (integral_in(x, 0.0, kTwo64)) return static_cast<std::size_t>(x);
  return err(ConversionError::could_not_convert(float_from(x), "usize"));
}

std::string arithmetic_function_kind_text(const ArithmeticFunction& f) {
  switch (f.kind()) {
    case ArithmeticFunction::Kind::DecVar:
      return "DecisionVar";
    case ArithmeticFunction::Kind::Constant:
      return "Constant";
    case ArithmeticFunction::Kind::Unary:
      return "Unary operator";
    case ArithmeticFunction::Kind::NonAssocBinary:
      return "binary operator";
    case ArithmeticFunction::Kind::AssocOp:
      return "associative operation";
  }
  // Reached only when the kind matches no case above; the switch has no default.
  throw InternalError("a function of decision variables of an unknown kind");
}

Result<ast::Number, ConversionError> decision_var_function_into_constant(const ArithmeticFunction& f) {
  // Looks at the root node alone and simplifies nothing: x1 + 0 is an associative operation and
  // fails, although its constant adds nothing.
  if (const ast::Number* n = f.as_constant()) return *n;
  return err(ConversionError::could_not_convert(arithmetic_function_kind_text(f), "Scalar"));
}

EvalResult<bool> into_bool(EvalValue v) {
  if (v.kind() == ValueKind::Bool) return v.as<ValueKind::Bool>();
  return err(refuse(std::move(v), "Bool"));
}

EvalResult<Lambda> into_lambda(EvalValue v) {
  if (v.kind() == ValueKind::Lam) return take<ValueKind::Lam>(v);
  return err(refuse(std::move(v), "Lam"));
}

EvalResult<std::vector<EvalValue>> into_tuple(EvalValue v) {
  if (v.kind() == ValueKind::Tuple) return v.as<ValueKind::Tuple>().items();
  return err(refuse(std::move(v), "Tuple"));
}

EvalResult<TensorValue> into_tensor(EvalValue v) {
  if (v.kind() == ValueKind::Tensor) return take<ValueKind::Tensor>(v);
  return err(refuse(std::move(v), "Tensor"));
}

EvalResult<JaggedValue> into_jagged_array(EvalValue v) {
  if (v.kind() == ValueKind::JaggedArray) return take<ValueKind::JaggedArray>(v);
  return err(refuse(std::move(v), "JaggedArray"));
}

EvalResult<DictValue> into_dict(EvalValue v) {
  if (v.kind() == ValueKind::Dict) return take<ValueKind::Dict>(v);
  return err(refuse(std::move(v), "Dict"));
}

EvalResult<SetValue> into_set(EvalValue v) {
  if (v.kind() == ValueKind::Set) return take<ValueKind::Set>(v);
  return err(refuse(std::move(v), "Set"));
}

EvalResult<ArithmeticFunction> into_arithmetic_function(EvalValue v) {
  // Constants and functions are separate value kinds, so a bare number is lifted into a constant
  // function here.
  if (v.kind() == ValueKind::Constant) return ArithmeticFunction::constant(v.as<ValueKind::Constant>());
  if (v.kind() == ValueKind::Function) return take<ValueKind::Function>(v);
  return err(refuse(std::move(v), "arithmetic function"));
}

EvalResult<ArithmeticFunction> into_zelqa_function(EvalValue v) {
  // A zero-dimensional tensor converts its element; nested ones loop.
  while (v.kind() == ValueKind::Tensor) {
    // The tensor is moved out of v before v is reassigned, so the element is read from a tensor
    // that the loop itself owns.
    TensorValue t = take<ValueKind::Tensor>(v);
    if (t.ndim() != 0)
      return err(from_conversion_error(ConversionError::could_not_convert("non-scalar tensor", "zelqa function")));
    // An empty index list addresses an element only when there are no axes, hence the ndim test
    // before it.
    EvalValue element = t.call_element({});
    v = std::move(element);
  }
  if (v.kind() == ValueKind::Constant) return ArithmeticFunction::constant(v.as<ValueKind::Constant>());
  if (v.kind() == ValueKind::Function) return take<ValueKind::Function>(v);
  return err(refuse(std::move(v), "Function"));
}

EvalResult<ast::Number> into_number(EvalValue v) {
  // Unwraps as into_zelqa_function does, but names "scalar" as the target when the tensor has
  // axes.
  while (v.kind() == ValueKind::Tensor) {
    TensorValue t = take<ValueKind::Tensor>(v);
    if (t.ndim() != 0)
      return err(from_conversion_error(ConversionError::could_not_convert("non-scalar tensor", "scalar")));
    EvalValue element = t.call_element({});
    v = std::move(element);
  }
  if (v.kind() == ValueKind::Constant) return v.as<ValueKind::Constant>();
  // A function is accepted only if its root is a constant; otherwise the error names the kind of
  // its root node.
  if (v.kind() == ValueKind::Function) return wrap(decision_var_function_into_constant(v.as<ValueKind::Function>()));
  return err(refuse(std::move(v), "Constant"));
}

// Going through into_number also unwraps a zero-dimensional tensor nested inside this one.
EvalResult<ast::Number> tensor_into_scalar(const TensorValue& t) { return into_number(EvalValue::tensor(t)); }

EvalResult<std::int64_t> into_integer(EvalValue v) {
  // 2.5 passes this first stage as a number and fails in the second, so its error speaks of the
  // float and not of the value's kind.
  auto n = into_number(std::move(v));
  if (!n.ok()) return err(std::move(n).error());
  return wrap(number_as_integer(n.value()));
}

EvalResult<std::uint64_t> into_natural(EvalValue v) {
  auto n = into_number(std::move(v));
  if (!n.ok()) return err(std::move(n).error());
  return wrap(number_as_natural(n.value()));
}

EvalResult<std::size_t> into_index(EvalValue v) {
  auto n = into_number(std::move(v));
  if (!n.ok()) return err(std::move(n).error());
  return wrap(number_as_index(n.value()));
}

}  // namespace corvane::compiler
