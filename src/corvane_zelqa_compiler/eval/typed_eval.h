// Typed evaluation: evaluating an expression whose value must have a known
// type (a size, a range bound, a literal's element, a single decision
// variable), with the subtype check before evaluation and the frames that
// name the expression and the type it was evaluated as.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/type.h"
#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/operations/bound_value.h"
#include "corvane_zelqa_compiler/operations/tensor_element_adaptor.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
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
// (The conversion of a value into a natural number, into_natural, is the
// evaluators' own: value_conversions.h.)
// Whether the value is one decision variable, and which.
EvalResult<std::optional<DecisionVarId>> eval_expr_as_decision_variable(const Compiler& compiler,
                                                                        const ast::LExpr& expr);

// The sizes an array or jagged type fixes, one per axis (nothing where the
// data decides).
// A specified dimension is given by the type of its indices: a static
// natural (or binary) scalar leaves the size open, a RangeNat fixes it to
// its bound's value; any other type is "Inconsistent types! Dimension
// expected, but got type …" with no frame.
EvalResult<std::optional<std::uint64_t>> eval_shape_dimension(const Compiler& compiler, const ast::Type& dimension);
EvalResult<std::optional<std::uint64_t>> eval_shape_dimension(const Compiler& compiler,
                                                              const ast::DimensionSpec& dimension);
// The axes of a Tensor or Jagged type in axis order; the first failure is
// returned unchanged. Any other type is an Impossible error.
EvalResult<std::vector<std::optional<std::uint64_t>>> eval_shape_dimensions(const Compiler& compiler,
                                                                            const ast::Type& array_type);

// A decision variable's bound evaluated against its domain: a lambda is
// called once per element, in the domain's order, at construction.
EvalResult<BoundValue> eval_decision_var_bound(const Compiler& compiler, const ast::LExpr& bound,
                                               const DecisionVarDomain& domain);
// One call of a bound function: the subscript's single element as itself,
// any other number of elements as a tuple; the result must be a number (or
// a constant function), anything else is the Impossible error
// "Bound-defining closure returned non-scalar …".
EvalResult<ast::Number> apply_bound_function(const Lambda& function, const Subscript& subscript);

// The expression, evaluated as type float! (a number that may involve
// decision variables), as an arithmetic function. Failures get
// EvalAsFunction; a value that is no function (an array with axes, ...)
// is "Inconsistent types! Expected a function, but got {kind} ({value})".
EvalResult<ArithmeticFunction> eval_as_function(const Compiler& compiler, const ast::LExpr& expr);
// The expression (of type float!) as an instance function: eval_as_function,
// then the conversion, whose failure is a ConversionError with no frame.
EvalResult<zelqa::Function> eval_function(const Compiler& compiler, const ast::LExpr& expr);
// The expression, evaluated (with no type check) as an array whose elements
// are read as functions of decision variables when asked for
// (arithmetic_function_elements). Failures get EvalExpr; a value that is
// no array is "Inconsistent types! Expected a tensor, but got {kind}" with
// no frame.
EvalResult<model::DelayedArray<ArithmeticFunctionElement>> eval_as_tensor(const Compiler& compiler,
                                                                          const ast::LExpr& expr);

// The list evaluators: each expression in order, collected in order; the
// first failure is returned unchanged and nothing collected is kept.
// Sub-arrays of a list literal: eval_expr_as_type with the element type,
// then into_tensor (into_jagged_array).
EvalResult<std::vector<TensorValue>> eval_exprs_as_tensors(const Compiler& compiler,
                                                           std::span<const ast::LExpr> exprs,
                                                           const ast::Type& element_type);
EvalResult<std::vector<JaggedValue>> eval_exprs_as_jagged_arrays(const Compiler& compiler,
                                                                 std::span<const ast::LExpr> exprs,
                                                                 const ast::Type& element_type);
// The shape list of a generated array.
EvalResult<std::vector<std::uint64_t>> eval_exprs_as_naturals(const Compiler& compiler,
                                                              std::span<const ast::LExpr> exprs);
// Tuple components, subscript lists: eval_expr_traced each.
EvalResult<std::vector<EvalValue>> eval_exprs_traced(const Compiler& compiler, std::span<const ast::LExpr> exprs);

}  // namespace corvane::compiler
