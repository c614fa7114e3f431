// BoundValue: the evaluated bound of a decision variable, a uniform number
// or a tensor or dictionary of numbers read lazily from an evaluated value.
#pragma once

#include <variant>

#include "corvane_ast/number.h"
#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/result.h"

namespace corvane::compiler {

// One element of a tensor or dictionary bound, converted when it is read:
// the number, or the failure of an Error element (its own error and
// frames). An element that is not a number is an internal compiler error.
using BoundElement = Result<ast::Number, CompileError>;

namespace bound_value {
struct Uniform {
  ast::Number value;
};
struct Tensor {
  model::DelayedArray<BoundElement> values;
};
struct Dict {
  model::DelayedDict<BoundElement> values;
};
}  // namespace bound_value

struct BoundValue {
  std::variant<bound_value::Uniform, bound_value::Tensor, bound_value::Dict> v;
};

// A constant (or constant function) gives a uniform bound; a tensor or a
// dictionary a bound over the same shape or keys; an Error value its own
// error; any other value fails with "Could not convert value from {kind
// name} to bound".
Result<BoundValue, CompileError> into_bound(EvalValue value);

}  // namespace corvane::compiler
