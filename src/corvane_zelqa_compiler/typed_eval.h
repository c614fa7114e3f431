// Typed evaluation: evaluating an expression whose value must have a known
// type (a size, a range bound, a literal's element, a single decision
// variable), with the subtype check before evaluation and the frames that
// name the expression and the type it was evaluated as.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/type.h"
#include "corvane_zelqa_compiler/bound_value.h"
#include "corvane_zelqa_compiler/decision_var_domain.h"
#include "corvane_zelqa_compiler/decision_var_id.h"
#include "corvane_zelqa_compiler/eval_value.h"
#include "corvane_zelqa_compiler/value_conversions.h"
#include "zelqa/function.h"

namespace corvane::compiler {

class Compiler;

// The recorded type must be a subtype of (or equal to) `expected`, else
// "Inconsistent types! Expression expected to be …"; failures get
// EvalExpr (evaluation) and then EvalExprAs.
EvalResult<EvalValue> eval_expr_as_type(const Compiler& compiler, const ast::LExpr& expr, const ast::Type& expected);
// Evaluated as the static natural type and converted to a number ("Must
// be natural, but got …"); failures get one more EvalExprAs.
EvalResult<std::uint64_t> eval_expr_as_natural(const Compiler& compiler, const ast::LExpr& expr);
// A parameter expression (a shape entry, a key range, a bound) as stored
// in the model, moved to the compiler phase and evaluated as a natural.
EvalResult<std::uint64_t> eval_param_expr_as_natural(const Compiler& compiler, const ast::LExpr& param);
// The value as a natural number: a constant that is a non-negative
// integer (an integral float below 2^64 counts).
EvalResult<std::uint64_t> into_natural(EvalValue value);
// Whether the value is one decision variable, and which.
EvalResult<std::optional<DecisionVarId>> eval_expr_as_decision_variable(const Compiler& compiler,
                                                                        const ast::LExpr& expr);

// The sizes an array or jagged type fixes, one per axis (nothing where the
// data decides).
EvalResult<std::optional<std::uint64_t>> eval_shape_dimension(const Compiler& compiler, const ast::Type& dimension);
EvalResult<std::vector<std::optional<std::uint64_t>>> eval_shape_dimensions(const Compiler& compiler,
                                                                            const ast::Type& array_type);

// A decision variable's bound evaluated against its domain: a lambda is
// called once per element, in the domain's order, at construction.
EvalResult<BoundValue> eval_decision_var_bound(const Compiler& compiler, const ast::LExpr& bound,
                                               const DecisionVarDomain& domain);

// The expression, checked as `expected`, as an instance function.
EvalResult<zelqa::Function> eval_as_function(const Compiler& compiler, const ast::LExpr& expr,
                                             const ast::Type& expected);
// The expression (of type float!) as an instance function.
EvalResult<zelqa::Function> eval_function(const Compiler& compiler, const ast::LExpr& expr);

}  // namespace corvane::compiler
