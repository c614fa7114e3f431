// EvalContext: what an evaluator needs from the compiler to evaluate an
// operand it received unevaluated (the right operand of a logical operator,
// the elements of a list literal). The compiler implements it.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_ast/type.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

class EvalContext {
 public:
  virtual ~EvalContext() = default;

  // The expression's value; a failure carries an evaluation frame for the
  // expression on top of the frames it already had.
  virtual EvalResult<EvalValue> eval_expr_traced(const ast::LExpr& expr) = 0;
  // As eval_expr_traced, and the value must match the expected type; a
  // value of another kind fails naming the expected kind.
  virtual EvalResult<EvalValue> eval_expr_as_type(const ast::Type& expected, const ast::LExpr& expr) = 0;
};

}  // namespace corvane::compiler
