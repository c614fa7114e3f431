// Evaluation of comparison nodes: a static comparison is decided now (number
// with number, with every element of a tensor, set or dictionary, tensors
// element by element, dictionaries key by key, category labels by
// equality); a dynamic one becomes a Comparison value; a stuck operand
// makes a stuck comparison.
#pragma once

#include "corvane_ast/operators.h"
#include "corvane_typing/comparison_dict.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// The value of `lhs op rhs`. `dict` is the node's case, absent exactly when
// an operand is dynamic: then the result is the Comparison value of the two
// operands. A Neutral operand gives a stuck comparison; an Error operand
// gives its own error (the left one first, except that a Neutral left with
// an Error right gives the right's error).
EvalResult<EvalValue> eval_comparison(EvalValue lhs, EvalValue rhs, ast::ComparisonOp op,
                                      const typing::LoweredComparisonDict* dict);

// Decides a static comparison by its case. Quantified cases hold when the
// comparison holds for every element; the scan stops at the first false
// or failing element without computing later ones.
EvalResult<bool> eval_comparison_operands(const typing::LoweredComparisonDict& dict, ast::ComparisonOp op,
                                          EvalValue lhs, EvalValue rhs);

}  // namespace corvane::compiler
