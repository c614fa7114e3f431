// Whole-array numeric operators (`2 * x + y` over tensors) as arrays whose
// element function keeps the operator and its operands, and the sum of
// such an array read from that structure without a function value per
// element.
#pragma once

#include <optional>
#include <utility>

#include "corvane_ast/operators.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/fold_dict.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// One side of an element-wise operator: a tensor of the result's shape, or
// a scalar (already a Function value) that every element shares.
struct ElementwiseSide {
  static ElementwiseSide of_array(TensorValue a) { return ElementwiseSide{std::move(a), std::nullopt}; }
  static ElementwiseSide of_scalar(EvalValue s) { return ElementwiseSide{std::nullopt, std::move(s)}; }
  std::optional<TensorValue> array;
  std::optional<EvalValue> scalar;
};

// The tensor of `shape` whose element at an index is the operator, with the
// element evidence, applied to the sides' elements there (the left array's
// element computed first), a failure becoming an Error element in place.
TensorValue elementwise_tensor(model::ArrayDims shape, ast::BinaryNumericOp op,
                               const typing::BinaryNumericDictBox& element, ElementwiseSide lhs, ElementwiseSide rhs);

// The sum of every element of `array` in row-major order, as a sum fold
// starting from 0 builds it (each element a leaf or a sum of leaves added
// as add_sum_element adds it), when its elements are sums and products by
// numbers of stored numbers, scalar constants or variables and
// unfixed decision-variable arrays (values/direct_elements.h), with scalar
// evidence at every level, and the fast paths are on. Absent otherwise,
// and for an array without elements.
std::optional<ArithmeticFunction> sum_of_elementwise(const TensorValue& array, const typing::MonoidDict& monoid);

}  // namespace corvane::compiler
