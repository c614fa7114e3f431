// Evaluation of the binary logical operators. On booleans they
// short-circuit: the right operand is evaluated only when the left one does
// not decide the result. On sets they build a lazy set value; a stuck
// operand makes a stuck operation.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_ast/operators.h"
#include "corvane_typing/evidence.h"
#include "corvane_zelqa_compiler/operations/eval_context.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/function_value.h"

namespace corvane::compiler {

// `lhs op rhs` with the right operand still unevaluated; it is evaluated
// through ctx.eval_expr_traced, at most once.
EvalResult<EvalValue> eval_binary_logical(typing::BinaryLogicalDict dict, ast::BinaryLogicalOp op, EvalValue lhs,
                                          const ast::LExpr& rhs, EvalContext& ctx);

// The unevaluated right operand kept by a stuck boolean operation: equal
// when the expressions are structurally equal.
Rc<const DeferredOperand> make_deferred_expr(ast::LExpr expr);

}  // namespace corvane::compiler
