// The expression evaluator: one located expression of the compiler phase,
// evaluated against a compiler. Bound variables are instantiated away
// before evaluation (a lambda is applied by substituting its argument's
// parts, as stored values, for its variables), so there is no environment.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/operations/eval_context.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

class Compiler;

// The node's value, by its kind; adds no frame for the node itself. The
// outermost call (not inside a deep-stack run) measures the tree and runs
// on a stack large enough for it (support/deep_stack.h); every call checks
// the remaining stack first, so a tree too deep even for that fails as an
// internal error instead of overflowing.
EvalResult<EvalValue> eval_expr(const Compiler& compiler, const ast::LExpr& expr);
// As eval_expr; a failure gets the frame EvalExpr with a copy of `expr`.
EvalResult<EvalValue> eval_expr_traced(const Compiler& compiler, const ast::LExpr& expr);

// Calls a callable value with the argument; an Error result becomes its
// failure.
EvalResult<EvalValue> apply_function_value(const Lambda& function, EvalValue argument);

// The computation of a named expression's cell: the stored (typed)
// definition, moved to the compiler phase, evaluated; a failure gets the
// frame EvalExpr with the definition and comes back as an Error value.
EvalValue eval_deferred_expr(const Compiler& compiler, const ast::LExpr& definition);

// The evaluation context the per-operation evaluators call back through.
class CompilerEvalContext final : public EvalContext {
 public:
  explicit CompilerEvalContext(const Compiler& compiler) : compiler_(compiler) {}
  EvalResult<EvalValue> eval_expr_traced(const ast::LExpr& expr) override;
  EvalResult<EvalValue> eval_expr_as_type(const ast::Type& expected, const ast::LExpr& expr) override;

 private:
  const Compiler& compiler_;
};

}  // namespace corvane::compiler
