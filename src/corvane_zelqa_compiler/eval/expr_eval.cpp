// The evaluator's entry points: eval_expr with its stack checks and the
// deep-stack run of the outermost call, eval_expr_traced, the computation
// of named-expression cells, and the evaluation context the per-operation
// evaluators call back through. (Applying callable values belongs with the
// lambdas, in eval_lambda.cpp.)
#include "corvane_zelqa_compiler/eval/expr_eval.h"

#include <cstddef>
#include <string>
#include <utility>

#include "corvane_ast/phase.h"
#include "corvane_typing/typing_depth.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/eval/eval_nodes.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::compiler {

namespace {

// Stack kept free below every evaluation level: what an evaluator called
// from the innermost level (and the frames it adds) may still need.
constexpr std::size_t kEvalStackReserve = std::size_t{256} << 10;

// Stack asked for per nesting level of the tree when the outermost call
// sizes its run. A level of the evaluator is a few frames (eval_expr, the
// node's family function, eval_expr_traced, and for applications the
// closure and the pattern binding); sanitizer builds have much larger
// frames. The runner only reserves address space, so a generous figure
// costs nothing until it is touched, and the runner caps it.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kEvalStackBytesPerLevel = std::size_t{16} << 10;
#else
constexpr std::size_t kEvalStackBytesPerLevel = std::size_t{4} << 10;
#endif

[[noreturn, gnu::noinline, gnu::cold]] void too_deep() {
  throw InternalError(
      "the expression is nested too deeply to evaluate: the evaluator's stack is exhausted");
}

// The outermost call: measures the tree (an explicit-stack walk) and runs
// the evaluation on a stack that fits it; nested calls then run directly.
[[gnu::noinline, gnu::cold]] EvalResult<EvalValue> eval_outermost(const Compiler& compiler, const ast::LExpr& expr) {
  return run_with_deep_stack([&] { return typing::typing_nesting_depth(expr); }, kEvalStackBytesPerLevel,
                             [&] { return eval_expr(compiler, expr); });
}

[[gnu::noinline, gnu::cold]] void push_eval_frame(EvalResult<EvalValue>& r, const ast::LExpr& expr) {
  r.error().push(compiler_frame::EvalExpr{expr});
}

}  // namespace

EvalResult<EvalValue> eval_expr(const Compiler& compiler, const ast::LExpr& expr) {
  if (!inside_deep_stack_run()) [[unlikely]]
    return eval_outermost(compiler, expr);
  if (stack_nearly_exhausted(kEvalStackReserve)) [[unlikely]]
    too_deep();
  return eval_nodes::dispatch(compiler, expr);
}

EvalResult<EvalValue> eval_expr_traced(const Compiler& compiler, const ast::LExpr& expr) {
  EvalResult<EvalValue> r = eval_expr(compiler, expr);
  if (!r.ok()) [[unlikely]]
    push_eval_frame(r, expr);
  return r;
}

EvalValue eval_deferred_expr(const Compiler& compiler, const ast::LExpr& definition) {
  // Stored definitions are typed; the compiler phase adds only Ext nodes,
  // so moving one over changes nothing in the tree.
  const ast::CompilerExpr converted = ast::convert_phase(ast::TypedExpr(definition));
  EvalResult<EvalValue> r = eval_expr_traced(compiler, converted.get());
  if (!r.ok()) return error_value(std::move(r).error());
  return std::move(r).value();
}

EvalResult<EvalValue> CompilerEvalContext::eval_expr_traced(const ast::LExpr& expr) {
  return compiler::eval_expr_traced(compiler_, expr);
}

EvalResult<EvalValue> CompilerEvalContext::eval_expr_as_type(const ast::Type& expected, const ast::LExpr& expr) {
  return compiler::eval_expr_as_type(compiler_, expr, expected);
}

namespace eval_nodes {

void missing_evidence(std::string_view kind, std::string_view record) {
  throw InternalError("Inconsistent types! A typed " + std::string(kind) + " node carries no " +
                      std::string(record) + " evidence");
}

}  // namespace eval_nodes

}  // namespace corvane::compiler
