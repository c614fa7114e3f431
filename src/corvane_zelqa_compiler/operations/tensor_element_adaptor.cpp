// The elements of an evaluated array as functions of decision variables.
#include "corvane_zelqa_compiler/operations/tensor_element_adaptor.h"

#include <utility>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

// Adapts an array's elements to arithmetic functions through a delayed map, so conversion runs
// when an element is read, not when the array is adapted. An Error element is returned as a
// failure and must be tested first, because the kind check after it would throw InternalError
// instead.
ArithmeticFunctionElement arithmetic_element(EvalValue v) {
  if (const auto* e = v.get_if<ValueKind::Error>()) return err(error_of(*e));
  if (v.kind() != ValueKind::Constant && v.kind() != ValueKind::Function) {
    throw InternalError("an element of a numeric array is not a number or a function of decision variables but a " +
                        v.kind_name());
  }
  return into_arithmetic_function(std::move(v));
}

}  // namespace

model::DelayedArray<ArithmeticFunctionElement> arithmetic_function_elements(TensorValue tensor) {
  return std::move(tensor).map<ArithmeticFunctionElement>(
      [](EvalValue&& element) { return arithmetic_element(std::move(element)); });
}

}  // namespace corvane::compiler
