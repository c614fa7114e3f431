// Expressions evaluated as functions of decision variables: the arithmetic
// function of a float! expression, and its instance-format form.
#include <string>
#include <utility>

#include "corvane_ast/type.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/errors/value_print.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"

namespace corvane::compiler {

namespace {

CompileError with_eval_as_function(CompileError e, const ast::LExpr& expr) {
  e.push(compiler_frame::EvalAsFunction{expr});
  return e;
}

// Numbers and functions of decision variables always convert; only the
// other kinds need their kind and text, taken before the value is used up.
bool converts_directly(const EvalValue& v) {
  return v.kind() == ValueKind::Constant || v.kind() == ValueKind::Function;
}

}  // namespace

EvalResult<ArithmeticFunction> eval_as_function(const Compiler& compiler, const ast::LExpr& expr) {
  const ast::Type expected = ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Float);
  auto value = eval_expr_as_type(compiler, expr, expected);
  if (!value.ok()) return err(with_eval_as_function(std::move(value).error(), expr));
  EvalValue v = std::move(value).value();
  if (converts_directly(v)) return into_zelqa_function(std::move(v));
  // A zero-dimensional array stands for its element.
  EvalValue inner = v;
  while (const auto* t = inner.get_if<ValueKind::Tensor>()) {
    if (t->ndim() != 0) break;
    EvalValue element = t->call_element({});
    inner = std::move(element);
  }
  if (converts_directly(inner)) return into_zelqa_function(std::move(inner));
  // A failure carried as a value is the user's error, not a broken type
  // invariant: it keeps its own message and frames.
  if (const auto* e = inner.get_if<ValueKind::Error>()) return err(with_eval_as_function(error_of(*e), expr));
  return err(with_eval_as_function(compile_error(CompilerError::type_error(typing::TypeError(
                                       typing::te::Impossible{"Inconsistent types! Expected a function, but got " +
                                                              v.kind_name() + " (" + format_value(v) + ")"}))),
                                   expr));
}

EvalResult<zelqa::Function> eval_function(const Compiler& compiler, const ast::LExpr& expr) {
  auto f = eval_as_function(compiler, expr);
  if (!f.ok()) return err(std::move(f).error());
  auto converted = into_zelqa_function(f.value());
  if (!converted.ok()) return err(from_conversion_error(std::move(converted).error()));
  return std::move(converted).value();
}

}  // namespace corvane::compiler
