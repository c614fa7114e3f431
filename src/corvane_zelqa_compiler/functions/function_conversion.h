// Conversion of arithmetic functions into instance functions: sums,
// differences, products, divisions by constants and small natural powers
// expand into polynomials; every other operator must meet constants, which
// are computed and checked as coefficients.
#pragma once

#include <cstdint>

#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "support/result.h"
#include "zelqa/function.h"

namespace corvane::compiler {

using FunctionConversionResult = Result<zelqa::Function, typing::ConversionError>;

// The whole tree, post-order on an explicit stack: operands left to right,
// then the node's own rule; the first failure is returned.
FunctionConversionResult into_zelqa_function(const ArithmeticFunction& f);

// A constant: a float below 2^-52 in magnitude and the integer 0 give Zero;
// anything else must pass the coefficient check (NaN and the infinities fail).
FunctionConversionResult number_into_zelqa_function(const Number& n);
// The value of the function number_into_zelqa_function makes, 0.0 for its
// Zero, with the same failures: a row's constant side is read this way
// without a function made and dropped.
Result<double, typing::ConversionError> number_into_constant(const Number& n);

// The coefficient of a Constant function; Zero and the functions of decision
// variables fail with CouldNotConvertValue.
Result<double, typing::ConversionError> as_constant_coefficient(const zelqa::Function& f);

// f to the natural power n (0 gives the constant 1.0), by the SDK's products.
FunctionConversionResult function_power(zelqa::Function f, std::uint64_t n);

}  // namespace corvane::compiler
