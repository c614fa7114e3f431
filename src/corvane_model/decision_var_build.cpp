// Classifying decision-variable bounds and building decision variables.
#include "corvane_model/decision_var_build.h"

#include "corvane_ast/printer.h"
#include "corvane_model/item_types.h"
#include "corvane_model/key_types.h"
#include "corvane_model/shape_spec.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {

namespace {

using ast::LType;
using ast::ScalarKind;
using ast::Stage;

// Turns the raw arguments of a decision variable into a checked DecisionVariable.
// DecisionVar::build converts the shape and keys, new_decision_variable settles the representation
// from them, and check_decision_var_bound then sorts each bound into one of four forms by trying
// them against that representation. The representation must therefore be complete before either
// bound is looked at. Every check works in the same typing context, and the first failure to be
// reported ends the build.
LType static_scalar(ScalarKind k) { return LType(typing::scalar(Stage::Static, k)); }

// The index domain of a function bound over an array of n axes.
LType array_domain(std::size_t n) {
  // Zero axes and one axis both give a bare natural rather than a tuple of one; two axes give a
  // tuple of two naturals.
  if (n <= 1) return static_scalar(ScalarKind::Natural);
  std::vector<LType> components(n, static_scalar(ScalarKind::Natural));
  return LType(typing::tuple_of(std::move(components)));
}

Result<DecisionVarBound, ModelErrorWithStack> classify_function(typing::TypingContext& ctx, const ast::LExpr& bound,
                                                                const DecisionVarRepr& repr) {
  const auto* array = std::get_if<DecisionVarRepr::Array>(&repr.v);
  // A null array means the representation holds Dict, the only other alternative, so the std::get
  // cannot throw.
  const LType domain = array ? array_domain(array->shape.inner.size())
                             : LType(dict_key_spec_to_type(std::get<DecisionVarRepr::Dict>(repr.v).keys));
  auto checked = typing::LambdaExpression::check(ctx, bound, domain, static_scalar(ScalarKind::Float));
  if (checked.ok()) return DecisionVarBound{std::move(checked).value()};
  std::string description =
      array ? "A function/closure taking " + std::to_string(array->shape.inner.size()) +
                  " arguments and returning a scalar, not including decision variables"
            : std::string("A function/closure with arguments matching `dict_keys`, returning a scalar, not including "
                          "decision variables");
  return err(from_bound_typing_error(std::move(checked).error(), std::move(description)));
}

Result<DecisionVarBound, ModelErrorWithStack> classify_dict(typing::TypingContext& ctx, const ast::LExpr& bound,
                                                            const TotalDictKeySpec& keys) {
  const ast::Type key = dict_key_spec_to_type(keys);
  // The immediately called lambda gives CORVANE_TRY a scope to return from: a failed inference and
  // a failed match against the key type both land in `checked` and get the same description below.
  auto checked = [&]() -> Result<typing::StaticTotalDictExpression, TypingError> {
    auto inferred = CORVANE_TRY(typing::StaticTotalDictExpression::infer(ctx, bound));
    return typing::StaticTotalDictExpression::from_typed(std::move(inferred).into_expr(), key);
  }();
  if (checked.ok()) return DecisionVarBound{std::move(checked).value()};
  return err(from_bound_typing_error(std::move(checked).error(),
                                     "A total dictionary placeholder matching keys: " + ast::display(key)));
}

Result<DecisionVarBound, ModelErrorWithStack> classify_tensor(typing::TypingContext& ctx, const ast::LExpr& bound,
                                                              std::size_t ndim) {
  // Inference accepts the expression as a static tensor first, and only from_typed ties it to
  // ndim. As with dictionaries, the inner lambda funnels both failures into one error. ndim is 0
  // for a variable without a shape.
  auto checked = [&]() -> Result<typing::StaticTensorExpression, TypingError> {
    auto inferred = CORVANE_TRY(typing::StaticTensorExpression::infer(ctx, bound));
    return typing::StaticTensorExpression::from_typed(std::move(inferred).into_expr(), ndim);
  }();
  if (checked.ok()) return DecisionVarBound{std::move(checked).value()};
  return err(from_bound_typing_error(std::move(checked).error(),
                                     "A scalar value or array of dimension " + std::to_string(ndim) +
                                         " containing no decision variables"));
}

}  // namespace

// The scalar form goes first whatever the representation, so a bound such as 0.5 on a variable
// with two axes, or on a dictionary variable, is stored as Scalar and not as a tensor or
// dictionary.
Result<DecisionVarBound, ModelErrorWithStack> check_decision_var_bound(typing::TypingContext& ctx,
                                                                       const ast::LExpr& bound,
                                                                       const DecisionVarRepr& repr) {
  // The failure of the scalar form is never reported: the other forms are
  // tried on the same unchecked expression.
  if (auto scalar = check_static_float(ctx, bound); scalar.ok()) return DecisionVarBound{std::move(scalar).value()};
  // This test must precede the dictionary one: a lambda bound on a dictionary variable is a
  // function of its keys, not a dictionary. There is no way back from here, so a lambda that fails
  // is reported as a function.
  if (bound.inner.is<ast::node::Lam>()) return classify_function(ctx, bound, repr);
  if (const auto* dict = std::get_if<DecisionVarRepr::Dict>(&repr.v)) return classify_dict(ctx, bound, dict->keys);
  // Dictionary variables have returned by now, which leaves Array as the alternative std::get
  // finds.
  return classify_tensor(ctx, bound, std::get<DecisionVarRepr::Array>(repr.v).shape.inner.size());
}

Result<DecisionVariable, ModelErrorWithStack> new_decision_variable(
    typing::TypingContext& ctx, std::string name, DecisionVarKind kind, std::optional<ShapeSpec> shape,
    std::optional<TotalDictKeySpec> keys, const ast::LExpr& lower_bound, const ast::LExpr& upper_bound,
    std::optional<std::string> custom_latex, std::optional<std::string> description) {
  const Symbol symbol = Symbol::intern(name);
  if (shape && keys) return err(model_error(me::ConflictingDecisionVariableParameters{symbol}));
  // With neither shape nor keys the variable gets an empty ShapeSpec, that is, an array of zero
  // axes, which is how a scalar variable is represented. The optionals are moved from here, so
  // later code must read repr instead.
  DecisionVarRepr repr = keys ? DecisionVarRepr{DecisionVarRepr::Dict{std::move(*keys)}}
                              : DecisionVarRepr{DecisionVarRepr::Array{shape ? std::move(*shape) : ShapeSpec()}};
  DecisionVarBound lower = CORVANE_TRY(check_decision_var_bound(ctx, lower_bound, repr));
  DecisionVarBound upper = CORVANE_TRY(check_decision_var_bound(ctx, upper_bound, repr));
  // The description comes before the LaTeX text here, the reverse of the parameter order. Both are
  // optional strings, so swapping them would still compile.
  return DecisionVariable{symbol,
                          std::move(repr),
                          kind,
                          std::move(lower),
                          std::move(upper),
                          std::move(description),
                          std::move(custom_latex)};
}

// The shape is converted before the keys, and both before new_decision_variable sees them. If both
// are given and one is malformed, its conversion error is reported and not the conflict between
// them; the conflict shows only when both convert.
Result<ast::Located<DecisionVariable>, ModelErrorWithStack> DecisionVar::build(
    typing::TypingContext& ctx, std::string name, DecisionVarKind kind,
    std::optional<ast::Located<std::vector<ast::LExpr>>> shape, std::optional<ast::LExpr> keys,
    const ast::LExpr& lower_bound, const ast::LExpr& upper_bound, std::optional<std::string> custom_latex,
    std::optional<std::string> description, ast::SrcSpan span) {
  std::optional<ShapeSpec> shape_spec;
  if (shape) shape_spec = CORVANE_TRY(shape_spec_from_exprs(ctx, *shape));
  std::optional<TotalDictKeySpec> key_spec;
  if (keys) key_spec = CORVANE_TRY(total_dict_key_spec_from_expr(ctx, *keys));
  DecisionVariable variable =
      CORVANE_TRY(new_decision_variable(ctx, std::move(name), kind, std::move(shape_spec), std::move(key_spec),
                                        lower_bound, upper_bound, std::move(custom_latex), std::move(description)));
  return ast::Located<DecisionVariable>(std::move(variable), span);
}

}  // namespace corvane::model
