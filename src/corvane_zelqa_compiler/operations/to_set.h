// Reading an evaluated operand as a set, as its set-conversion evidence
// says (a set, the naturals below n, an array's elements, a product of
// tuple components, a dictionary's values), and the operations built on it:
// unique and enumerate. Nothing here computes an element.
#pragma once

#include "corvane_typing/set_dict.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"

namespace corvane::compiler {

EvalResult<SetValue> eval_to_set(const typing::SetDict& dict, EvalValue value);
// eval_to_set through evidence that holds a set-conversion record; an
// internal error for any other evidence.
EvalResult<SetValue> eval_to_set(const ast::Evidence& dict, EvalValue value);

// The Unique / Enumerate set over eval_to_set(dict, value).
EvalResult<SetValue> eval_unique(const typing::SetDict& dict, EvalValue value);
EvalResult<SetValue> eval_enumerate(const typing::SetDict& dict, EvalValue value);

}  // namespace corvane::compiler
