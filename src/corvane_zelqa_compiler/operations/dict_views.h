// Evaluation of the dictionary views keys(), values() and items(): lazy
// sets over the dictionary's keys array. Building a view computes no key
// and no value; each is computed when the set is enumerated.
#pragma once

#include "corvane_ast/operators.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// A set over the keys array of the dictionary operand, element by element:
// the key as a value (keys()), the key's value (values()), or the pair of
// both (items()). A one-component key is an integer constant or a string,
// any other a tuple of them. A Neutral operand gives a Neutral DictOp; a
// value that is not a dictionary fails as its conversion to "Dict". A value
// that fails while the set is enumerated is that element's Error value.
EvalResult<EvalValue> eval_dict_op(EvalValue operand, ast::DictOpKind op);

}  // namespace corvane::compiler
