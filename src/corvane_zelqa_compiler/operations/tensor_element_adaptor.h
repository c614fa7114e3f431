// The elements of an evaluated array taken as functions of decision
// variables, each converted only when it is read.
#pragma once

#include "corvane_model/delayed_array.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// An element read: its arithmetic function, or the failure an Error
// element carries (the user's error, with its frames).
using ArithmeticFunctionElement = EvalResult<ArithmeticFunction>;

// The same shape; reading an element runs the array's element function and
// converts the value. Numbers become constant functions. Any other kind
// cannot come from an array whose type checked as numeric: it is an
// InternalError.
model::DelayedArray<ArithmeticFunctionElement> arithmetic_function_elements(TensorValue tensor);

}  // namespace corvane::compiler
