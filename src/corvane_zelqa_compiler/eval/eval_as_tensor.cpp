// A constraint side typed as an array, evaluated into the array of its
// elements' functions of decision variables.
#include <string>
#include <utility>

#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"

namespace corvane::compiler {

EvalResult<model::DelayedArray<ArithmeticFunctionElement>> eval_as_tensor(const Compiler& compiler,
                                                                          const ast::LExpr& expr) {
  auto value = eval_expr(compiler, expr);
  if (!value.ok()) {
    CompileError e = std::move(value).error();
    e.push(compiler_frame::EvalExpr{expr});
    return err(std::move(e));
  }
  EvalValue v = std::move(value).value();
  // A failure carried as a value is the user's failure of this evaluation,
  // not a broken type invariant: it keeps its own error and frames.
  if (const auto* failed = v.get_if<ValueKind::Error>()) {
    CompileError e = error_of(*failed);
    e.push(compiler_frame::EvalExpr{expr});
    return err(std::move(e));
  }
  if (v.kind() != ValueKind::Tensor) {
    return err(compile_error(CompilerError::type_error(
        typing::TypeError(typing::te::Impossible{"Inconsistent types! Expected a tensor, but got " + v.kind_name()}))));
  }
  auto tensor = into_tensor(std::move(v));
  if (!tensor.ok()) return err(std::move(tensor).error());
  return arithmetic_function_elements(std::move(tensor).value());
}

}  // namespace corvane::compiler
