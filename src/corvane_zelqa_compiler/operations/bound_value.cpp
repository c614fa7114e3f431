// Bounds of decision variables from evaluated values.
#include "corvane_zelqa_compiler/operations/bound_value.h"

#include <string>
#include <utility>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"

namespace corvane::compiler {

namespace {

// The typing of the model guarantees numeric elements; an Error element
// keeps its own failure.
BoundElement bound_element(EvalValue element) {
  if (const auto* e = element.get_if<ValueKind::Error>()) return err(error_of(*e));
  // The kind name is read before into_number takes the element, because the message below still
  // needs it after the move.
  const std::string kind = element.kind_name();
  auto n = into_number(std::move(element));
  if (n.ok()) return std::move(n).value();
  return err(compile_error(CompilerError::impossible("a bound element is not a number but a " + kind)));
}

}  // namespace

Result<BoundValue, CompileError> into_bound(EvalValue value) {
  switch (value.kind()) {
    case ValueKind::Constant:
      return BoundValue{bound_value::Uniform{value.as<ValueKind::Constant>()}};
    case ValueKind::Function:
      // Only a function that as_constant reduces to a number gives a bound. Any other function
      // leaves the switch and fails at the end like a kind without a case.
      if (const auto* n = value.as<ValueKind::Function>().as_constant()) return BoundValue{bound_value::Uniform{*n}};
      break;
    case ValueKind::Tensor: {
      // The tensor is copied out of the value and moved into map, which runs the conversion when
      // an element is read. A bad element therefore does not fail into_bound; the failure sits in
      // that element's BoundElement, and readers must check it there.
      TensorValue t = value.as<ValueKind::Tensor>();
      return BoundValue{bound_value::Tensor{std::move(t).map<BoundElement>(
          [](EvalValue&& element) { return bound_element(std::move(element)); })}};
    }
    case ValueKind::Dict: {
      DictValue d = value.as<ValueKind::Dict>();
      return BoundValue{bound_value::Dict{std::move(d).map_values<BoundElement>(
          [](EvalValue&& element) { return bound_element(std::move(element)); })}};
    }
    case ValueKind::Error:
      return err(error_of(value.as<ValueKind::Error>()));
    default:
      break;
  }
  return err(from_conversion_error(typing::ConversionError::could_not_convert(value.kind_name(), "bound")));
}

}  // namespace corvane::compiler
