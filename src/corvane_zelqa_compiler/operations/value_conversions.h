// The conversions of evaluated values into the kind an evaluator needs
// (into_bool, into_tensor, into_number, ...) and the numeric conversions of
// numbers into integers, naturals and indices, with their error texts.
// Every conversion consumes its value; an Error value gives back its own
// error with the frames it carries, any other unaccepted value fails with
// "Could not convert value from {kind name} to {target}".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"
#include "support/result.h"

namespace corvane::compiler {

template <class T>
using EvalResult = Result<T, CompileError>;

EvalResult<bool> into_bool(EvalValue v);
EvalResult<Lambda> into_lambda(EvalValue v);
EvalResult<std::vector<EvalValue>> into_tuple(EvalValue v);
EvalResult<TensorValue> into_tensor(EvalValue v);
EvalResult<JaggedValue> into_jagged_array(EvalValue v);
EvalResult<DictValue> into_dict(EvalValue v);
EvalResult<SetValue> into_set(EvalValue v);
// A constant or a function of decision variables.
EvalResult<ArithmeticFunction> into_arithmetic_function(EvalValue v);
// As into_arithmetic_function, and a zero-dimensional tensor through its
// element.
EvalResult<ArithmeticFunction> into_zelqa_function(EvalValue v);
// A constant, a zero-dimensional tensor's element, or a constant function.
EvalResult<ast::Number> into_number(EvalValue v);
EvalResult<std::int64_t> into_integer(EvalValue v);
EvalResult<std::uint64_t> into_natural(EvalValue v);
EvalResult<std::size_t> into_index(EvalValue v);

// The one element of a zero-dimensional tensor as a number; a tensor with
// axes fails with "non-scalar tensor" to "scalar".
EvalResult<ast::Number> tensor_into_scalar(const TensorValue& t);
// The number of a constant function; any other fails with its kind text
// to "Scalar".
Result<ast::Number, typing::ConversionError> decision_var_function_into_constant(const ArithmeticFunction& f);
// "DecisionVar", "Constant", "Unary operator", "binary operator",
// "associative operation".
std::string arithmetic_function_kind_text(const ArithmeticFunction& f);

// Integral floats only, in [-2^63, 2^63); "floating point number x" to "i64".
Result<std::int64_t, typing::ConversionError> number_as_integer(const ast::Number& n);
// Non-negative integers and integral floats in [0, 2^64); a negative
// integer is out of the range "non-negative integers", a float fails to "u64".
Result<std::uint64_t, typing::ConversionError> number_as_natural(const ast::Number& n);
// As number_as_natural, but a negative integer fails as "negative integer i"
// to "usize", a float to "usize".
Result<std::size_t, typing::ConversionError> number_as_index(const ast::Number& n);

// The number as values display it in messages: integers in decimal, floats
// positional with the shortest digits, integral ones without a fraction
// (1, 2.5, NaN, inf, -inf).
std::string number_display(const ast::Number& n);

}  // namespace corvane::compiler
