// Helpers shared by the evaluator tests: the failure text or the value of
// an evaluation, a brief text of a tensor, and a fake evaluation context.
#pragma once

#include <string>
#include <utility>

#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/operations/eval_context.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler::testing_eval {

using namespace testing_sets;

// The message of a failed evaluation; a success reads as such, so that a
// table row expecting a failure shows what came instead.
inline std::string failure(const EvalResult<EvalValue>& r) {
  if (r.ok()) return "<succeeded: " + text(r.value()) + ">";
  return r.error().error.message();
}

inline EvalValue ok(EvalResult<EvalValue> r) {
  if (!r.ok()) throw InternalError("evaluation failed: " + r.error().error.message());
  return std::move(r).value();
}

// The shape and the elements of a tensor value, row-major, in brief form.
inline std::string tensor_text(const EvalValue& v) {
  const TensorValue& t = v.as<ValueKind::Tensor>();
  std::string out = "[";
  for (std::size_t a = 0; a < t.ndim(); ++a) out += (a ? "," : "") + std::to_string(t.shape()[a]);
  out += "]";
  t.for_each([&](EvalValue&& x) { out += " " + brief(x); });
  return out;
}

// Evaluates every expression to one fixed result, counting evaluations
// and adding the evaluation frame to a failure as the compiler does.
class FakeContext final : public EvalContext {
 public:
  explicit FakeContext(EvalResult<EvalValue> result) : result_(std::move(result)) {}
  EvalResult<EvalValue> eval_expr_traced(const ast::LExpr& expr) override {
    ++evaluations;
    if (result_.ok()) return result_.value();
    CompileError e = result_.error();
    e.push(compiler_frame::EvalExpr{expr});
    return err(std::move(e));
  }
  EvalResult<EvalValue> eval_expr_as_type(const ast::Type&, const ast::LExpr& expr) override {
    return eval_expr_traced(expr);
  }
  int evaluations = 0;

 private:
  EvalResult<EvalValue> result_;
};

}  // namespace corvane::compiler::testing_eval
