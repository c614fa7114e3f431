// Placeholder data as evaluated values: the stored instance data of a
// placeholder read as an EvalValue. Arrays, jagged arrays and dictionaries
// become lazy containers over the stored data (one more reference to it,
// nothing copied); every element read converts that element again.
#pragma once

#include "corvane_model/element_value.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// A number stays the same Constant; an integer label is a Constant integer,
// a text label a String; a tuple converts its components in order. Nested
// tuples are converted with an explicit stack.
EvalValue data_element_to_eval_value(const model::ElementValue& element);

// Never fails and leaves the stored value unchanged. A single element is
// converted at once; an array is a Tensor of the stored shape; a jagged
// array a JaggedArray of the stored structure and depth; a dictionary a
// Dict over the stored shared map (keys in stored order, values converted
// when they are looked up), so a reference costs O(1) and not one copy per
// entry.
EvalValue data_value_to_eval_value(const model::PlaceholderValue& stored);

}  // namespace corvane::compiler
