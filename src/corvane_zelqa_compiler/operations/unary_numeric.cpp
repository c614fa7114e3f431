// Unary numeric and logical operators on evaluated values.
#include "corvane_zelqa_compiler/operations/unary_numeric.h"

#include <utility>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace {

using ast::UnaryNumericOp;
using typing::UnaryNumericDictBox;
namespace und = typing::unary_numeric_dict;

// Applies unary operators to evaluated operands. The overload evidence picks the scalar, tensor or
// jagged path, and the two container paths map an element functor that calls back into the same
// dispatcher with the element evidence, so nested containers recurse. A neutral operand is wrapped
// as a pending operation before any conversion is tried, and a failed conversion is returned as
// the error.
EvalValue stuck_result(EvalValue operand, UnaryNumericOp op) {
  return EvalValue::neutral(fv::unary_numeric(std::move(operand), op));
}

// The operator at one element, under the element evidence; a failure is
// the element's value. Captures are immutable and shared.
struct UnaryElement {
  // Held as members rather than references, because the mapping is lazy and may apply the functor
  // after the evaluator's arguments are gone.
  UnaryNumericDictBox element;
  UnaryNumericOp op;

  // The map expects a plain value, so a failure is turned into an Error value here. One bad
  // element thus leaves the container and its other elements usable.
  EvalValue operator()(EvalValue&& x) const {
    auto r = eval_overloaded_unary_numeric(*element, op, std::move(x));
    if (r.ok()) return std::move(r).value();
    return error_value(std::move(r).error());
  }
};

}  // namespace

EvalResult<EvalValue> eval_overloaded_unary_numeric(const typing::UnaryNumericDict& dict, UnaryNumericOp op,
                                                    EvalValue operand) {
  return std::visit(
      Overloaded{
          [&](const und::Scalar&) { return eval_unary_numeric_scalar(std::move(operand), op); },
          [&](const und::Tensor& c) { return eval_unary_numeric_tensor(std::move(operand), op, c.element); },
          [&](const und::Jagged& c) { return eval_unary_numeric_jagged(std::move(operand), op, c.element); },
      },
      dict.v);
}

EvalResult<EvalValue> eval_unary_numeric_scalar(EvalValue operand, UnaryNumericOp op) {
  // This test has to precede the conversion, which does not accept the neutral kind and would
  // report a failure instead of a pending operator.
  if (operand.is_neutral()) return stuck_result(std::move(operand), op);
  auto f = into_zelqa_function(std::move(operand));
  if (!f.ok()) return err(std::move(f).error());
  // Constants fold here, so abs of the constant 3 negated is the constant 3, while a decision
  // variable gets a Unary node.
  return EvalValue::function(ArithmeticFunction::unary_op(std::move(f).value(), op));
}

EvalResult<EvalValue> eval_unary_numeric_tensor(EvalValue operand, UnaryNumericOp op,
                                                const UnaryNumericDictBox& element) {
  if (operand.is_neutral()) return stuck_result(std::move(operand), op);
  auto t = into_tensor(std::move(operand));
  if (!t.ok()) return err(std::move(t).error());
  return EvalValue::tensor(std::move(t).value().map<EvalValue>(UnaryElement{element, op}));
}

EvalResult<EvalValue> eval_unary_numeric_jagged(EvalValue operand, UnaryNumericOp op,
                                                const UnaryNumericDictBox& element) {
  if (operand.is_neutral()) return stuck_result(std::move(operand), op);
  auto j = into_jagged_array(std::move(operand));
  if (!j.ok()) return err(std::move(j).error());
  return EvalValue::jagged(std::move(j).value().map<EvalValue>(UnaryElement{element, op}));
}

EvalResult<EvalValue> eval_unary_logical(EvalValue operand) {
  if (operand.is_neutral()) return EvalValue::neutral(fv::unary_logical(std::move(operand)));
  auto b = into_bool(std::move(operand));
  if (!b.ok()) return err(std::move(b).error());
  return EvalValue::boolean(!b.value());
}

}  // namespace corvane::compiler
