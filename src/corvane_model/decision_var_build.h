// Building decision variables: classifying bounds against the variable's
// representation, the checked constructor, and the one entry point that
// converts the shape and keys arguments first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_model/decision_variable.h"
#include "corvane_model/model_error.h"

namespace corvane::model {

// Tries, in order: a static float scalar (Scalar); for a lambda, a function
// from the indices (a natural for at most one axis, a tuple of n naturals,
// or the key type) to a static float (Func); for a dictionary variable a
// static total dictionary over the same keys (Dict); otherwise a static
// tensor with the variable's number of axes (Tensor). Only the last form's
// failure is reported; a TypeMismatch there names what the bound may be.
Result<DecisionVarBound, ModelErrorWithStack> check_decision_var_bound(typing::TypingContext& ctx,
                                                                       const ast::LExpr& bound,
                                                                       const DecisionVarRepr& repr);

// The checked constructor: a shape together with keys is refused before any
// bound is looked at; then the lower bound, then the upper bound.
Result<DecisionVariable, ModelErrorWithStack> new_decision_variable(
    typing::TypingContext& ctx, std::string name, DecisionVarKind kind, std::optional<ShapeSpec> shape,
    std::optional<TotalDictKeySpec> keys, const ast::LExpr& lower_bound, const ast::LExpr& upper_bound,
    std::optional<std::string> custom_latex, std::optional<std::string> description);

struct DecisionVar {
  // Converts the shape (shape_spec_from_exprs), then the keys
  // (total_dict_key_spec_from_expr), then builds the variable with
  // new_decision_variable; the result is located at `span`.
  static Result<ast::Located<DecisionVariable>, ModelErrorWithStack> build(
      typing::TypingContext& ctx, std::string name, DecisionVarKind kind,
      std::optional<ast::Located<std::vector<ast::LExpr>>> shape, std::optional<ast::LExpr> keys,
      const ast::LExpr& lower_bound, const ast::LExpr& upper_bound, std::optional<std::string> custom_latex,
      std::optional<std::string> description, ast::SrcSpan span);
};

}  // namespace corvane::model
