// Typed evaluation: the subtype check against the expected type, the
// natural-number evaluators, the single-variable test and the list
// evaluators.
#include "corvane_zelqa_compiler/eval/typed_eval.h"

#include <string>
#include <utility>

#include "corvane_ast/debug.h"
#include "corvane_ast/phase.h"
#include "corvane_ast/printer.h"
#include "corvane_typing/lattice.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/value_print.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"

namespace corvane::compiler {

namespace {

// The recorded type is accepted when it is the expected type or below it.
bool accepted_as(const ast::Type& recorded, const ast::Type& expected) {
  // The order is partial: two unrelated types compare to nothing, which counts as rejected, just
  // as a recorded type above the expected one does.
  const auto order = typing::partial_cmp(recorded, expected);
  return order && *order != typing::Ordering::Greater;
}

ast::Type natural_type() { return ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural); }

// Adds the EvalExprAs frame to a failure and hands a success through untouched, so callers can
// wrap a result without testing it first.
template <class T>
EvalResult<T> with_eval_as(EvalResult<T> r, const ast::LExpr& expr, const ast::Type& type) {
  if (r.ok()) return r;
  CompileError e = std::move(r).error();
  e.push(compiler_frame::EvalExprAs{expr, type});
  return err(std::move(e));
}

// eval_expr_as_natural's steps after the subtype check and evaluation.
EvalResult<std::uint64_t> natural_from(EvalResult<EvalValue> evaluated, const ast::LExpr& expr,
                                       const ast::Type& natural) {
  // This failure already went through eval_expr_as_type, which pushed an EvalExprAs of its own, so
  // the frame added here is the second for the same expression. A value that evaluates well but is
  // no natural gets just the one pushed below.
  if (!evaluated.ok()) return with_eval_as<std::uint64_t>(err(std::move(evaluated).error()), expr, natural);
  // The value is only borrowed for the conversion, because the error message still has to print it
  // afterwards.
  const EvalValue& v = evaluated.value();
  auto n = into_natural(v);
  if (n.ok()) return std::move(n).value();
  // The conversion's own error (a negative number out of range, a float)
  // says less than the value itself, so it is not kept.
  return with_eval_as<std::uint64_t>(err(type_inconsistency("Must be natural, but got " + format_value(v))), expr,
                                     natural);
}

}  // namespace

EvalResult<EvalValue> eval_expr_as_type(const Compiler& compiler, const ast::LExpr& expr, const ast::Type& expected) {
  const ast::Type& recorded = ast::expr_type(expr.inner);
  // The check uses the recorded type alone and comes before evaluation, so an expression of the
  // wrong type is never run and its error carries EvalExprAs without an EvalExpr frame.
  if (!accepted_as(recorded, expected)) {
    return with_eval_as<EvalValue>(err(type_inconsistency("Inconsistent types! Expression expected to be " +
                                                    ast::display(expected) + ", but got type " +
                                                    ast::display(recorded) + "; expression: " + ast::debug(expr))),
                                   expr, expected);
  }
  return with_eval_as(eval_expr_traced(compiler, expr), expr, expected);
}

EvalResult<std::uint64_t> eval_expr_as_natural(const Compiler& compiler, const ast::LExpr& expr) {
  // One natural type serves both as the expected type of the check and as the type named in the
  // error frames.
  const ast::Type natural = natural_type();
  return natural_from(eval_expr_as_type(compiler, expr, natural), expr, natural);
}

EvalResult<std::uint64_t> eval_param_expr_as_natural(const Compiler& compiler, const ast::LExpr& param) {
  // Parameter expressions are stored typed; the compiler phase only adds
  // embedded values, so the move is a re-wrap and nothing is inferred again.
  const ast::CompilerExpr compiled = ast::convert_phase(ast::TypedExpr(param));
  // The converted expression is held in a local so that it lasts until the evaluation returns.
  return eval_expr_as_natural(compiler, compiled.get());
}

EvalResult<std::optional<DecisionVarId>> eval_expr_as_decision_variable(const Compiler& compiler,
                                                                        const ast::LExpr& expr) {
  // No expected type is checked here; what the value may be is decided by the conversion below.
  auto value = eval_expr_traced(compiler, expr);
  if (!value.ok()) return err(std::move(value).error());
  auto f = into_zelqa_function(std::move(value).value());
  if (!f.ok()) return err(std::move(f).error());
  // There are three outcomes: a value that cannot be converted is an error, a lone variable x
  // gives its id, and another function, such as x + y, is a success with an empty optional.
  if (const DecisionVarId* id = f.value().as_dec_var()) return std::optional<DecisionVarId>(*id);
  return std::optional<DecisionVarId>();
}

EvalResult<std::vector<TensorValue>> eval_exprs_as_tensors(const Compiler& compiler,
                                                           std::span<const ast::LExpr> exprs,
                                                           const ast::Type& element_type) {
  std::vector<TensorValue> out;
  out.reserve(exprs.size());
  for (const ast::LExpr& e : exprs) {
    // The subtype check runs per element, just before that element is evaluated, so the elements
    // ahead of an ill-typed one have already been evaluated when the error is returned.
    auto v = eval_expr_as_type(compiler, e, element_type);
    if (!v.ok()) return err(std::move(v).error());
    // A failed conversion is returned without an EvalExprAs frame, since that frame covers only
    // the check and the evaluation.
    auto t = into_tensor(std::move(v).value());
    if (!t.ok()) return err(std::move(t).error());
    out.push_back(std::move(t).value());
  }
  return out;
}

EvalResult<std::vector<JaggedValue>> eval_exprs_as_jagged_arrays(const Compiler& compiler,
                                                                 std::span<const ast::LExpr> exprs,
                                                                 const ast::Type& element_type) {
  std::vector<JaggedValue> out;
  out.reserve(exprs.size());
  for (const ast::LExpr& e : exprs) {
    auto v = eval_expr_as_type(compiler, e, element_type);
    if (!v.ok()) return err(std::move(v).error());
    // The value is moved into the conversion, as nothing here needs it again; a failure returns
    // the conversion's error alone.
    auto j = into_jagged_array(std::move(v).value());
    if (!j.ok()) return err(std::move(j).error());
    out.push_back(std::move(j).value());
  }
  return out;
}

EvalResult<std::vector<std::uint64_t>> eval_exprs_as_naturals(const Compiler& compiler,
                                                              std::span<const ast::LExpr> exprs) {
  std::vector<std::uint64_t> out;
  out.reserve(exprs.size());
  for (const ast::LExpr& e : exprs) {
    // Each entry is checked against the static natural type, so no element type is passed in;
    // sizes that evaluate to 2 and 3 give {2, 3}.
    auto n = eval_expr_as_natural(compiler, e);
    if (!n.ok()) return err(std::move(n).error());
    out.push_back(n.value());
  }
  return out;
}

EvalResult<std::vector<EvalValue>> eval_exprs_traced(const Compiler& compiler, std::span<const ast::LExpr> exprs) {
  std::vector<EvalValue> out;
  out.reserve(exprs.size());
  for (const ast::LExpr& e : exprs) {
    // Values are taken as they come, with no type check, so the results may be of different kinds.
    // Result i belongs to expression i, and an empty list gives an empty vector.
    auto v = eval_expr_traced(compiler, e);
    if (!v.ok()) return err(std::move(v).error());
    out.push_back(std::move(v).value());
  }
  return out;
}

}  // namespace corvane::compiler
