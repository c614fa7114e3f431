// Left-nested chains of scalar numeric operators, as `e = e + x[i]` in a
// Python loop makes them, evaluated by one loop over the chain's left
// spine instead of one evaluator call per level.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

class Compiler;

namespace eval_nodes {

// Whether `n` and its left operand are both operators over two scalars and
// the fast paths are on: then eval_numeric_chain evaluates `n`.
bool starts_numeric_chain(const ast::node::OverloadedBinaryNumeric& n);

// The value of `n` (no frame for `n` itself), as evaluating it level by
// level gives it: the innermost left operand first, then per level from the
// bottom its right operand and the operator, each operator by the scalar
// case of the binary numeric evaluator. A sum whose running value is a
// function takes each next operand where it lies (add_in_place, the same
// node a new sum would build), and a right operand that is a small tree of
// literals, data, variables, numeric operators and subscripts runs as the
// steps of a body program over the data names the chain has resolved; it
// is evaluated the general way when they do not apply or fail, which gives
// its failure and frames. A failure gains the EvalExpr frame of each level
// between it and `n`, innermost first, as the nested calls add them.
EvalResult<EvalValue> eval_numeric_chain(const Compiler& c, const ast::node::OverloadedBinaryNumeric& n);

}  // namespace eval_nodes
}  // namespace corvane::compiler
