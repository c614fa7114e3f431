// Conversions of evaluated values into the constant values that identify
// constraint instances (subscript items), into comparisons, and into
// dictionary key items.
#pragma once

#include <vector>

#include "corvane_model/subscript_value.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/result.h"

namespace corvane::compiler {

// The value of one subscript position of a constraint instance: compared,
// hashed, printed and written as JSON without the evaluator.
using SubscriptItem = model::SubscriptValue;
// One item per subscript position, in order; may be empty.
using ConstraintSubscript = std::vector<SubscriptItem>;

// Constant, Bool and String as themselves; a tuple component by component
// (the first failing component ends it); a tensor element by element, each
// converted once now; a jagged array with every leaf checked now and
// converted again when read; a constant function as its number; an Error
// value fails with its own error. Every other value fails with
// "Could not convert value from {kind name} to SubscriptItem". An array
// fails with the failure of its first element (in row-major or depth-first
// order) that has no subscript form, so reading the item never fails.
EvalResult<SubscriptItem> subscript_item_from_eval_value(EvalValue v);
// What a constraint operand's subscript form is: the same conversion.
inline EvalResult<SubscriptItem> into_constraint_operand(EvalValue v) {
  return subscript_item_from_eval_value(std::move(v));
}

// The comparison a Comparison value holds; an Error value's own error;
// anything else fails to "Comparison".
EvalResult<ComparisonValue> into_comparison(EvalValue v);

// A string as a text key; otherwise the value as an integer (an integral
// float included); anything else fails with "{kind name}" to "subscript
// item", whatever the integer conversion said.
Result<SubscriptElement, typing::ConversionError> into_key_item(EvalValue v);

}  // namespace corvane::compiler
