// Delayed arrays and jagged arrays built from evaluated values.
#include "corvane_zelqa_compiler/operations/array_builders.h"

#include <utility>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "support/overloaded.h"

namespace corvane::compiler {

TensorValue delayed_array_from_values(std::vector<EvalValue> values) {
  return TensorValue::from_vec(std::move(values));
}

JaggedValue delayed_jagged_array_from_values(std::vector<EvalValue> values) {
  return JaggedValue::from_values(std::move(values));
}

// The parts are first wrapped as a one-axis array whose elements are arrays, the form that stack
// takes. Three parts of shape [2] give an outer array of shape [3] and a result of shape [3, 2].
EvalResult<TensorValue> stack_tensor_values(std::vector<TensorValue> parts) {
  auto outer = model::DelayedArray<TensorValue>::from_vec(std::move(parts));
  auto stacked = TensorValue::stack(outer);
  if (!stacked.ok()) return err(tensor_error_to_compile_error(std::move(stacked).error()));
  return std::move(stacked).value();
}

// Returns a plain EvalValue, so a failure can't leave through a result type; it has to become an
// Error value here, which callers must expect in place of a jagged array.
EvalValue nest_jagged_values(std::vector<JaggedValue> parts) {
  auto nested = JaggedValue::stack(std::move(parts));
  if (!nested.ok()) return error_value(jagged_stack_error_to_compile_error(std::move(nested).error()));
  return EvalValue::jagged(std::move(nested).value());
}

CompileError tensor_error_to_compile_error(model::DelayedArrayError e) {
  return compile_error(CompilerError::tensor(std::move(e)));
}

CompileError jagged_array_error_to_compile_error(model::JaggedArrayError e) {
  return compile_error(CompilerError::jagged_array(std::move(e)));
}

CompileError jagged_stack_error_to_compile_error(model::JaggedStackError e) {
  // The variant is visited as an rvalue because both handlers take rvalue references. There is no
  // catch-all handler, so a new alternative of JaggedStackError stops the build until it is
  // handled.
  return std::visit(Overloaded{
                        [](model::JaggedArrayError&& x) { return jagged_array_error_to_compile_error(std::move(x)); },
                        [](typing::ConversionError&& x) { return from_conversion_error(std::move(x)); },
                    },
                    std::move(e));
}

}  // namespace corvane::compiler
