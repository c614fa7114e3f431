// Natural numbers read back from the engine, which holds every number as a
// float: a float that is a natural in range converts exactly, anything
// else is a TypeMismatch naming the float's text; an expression node that
// is no Scalar is an UnexpectedTerm.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/sarvik_conversion_error.h"
#include "support/result.h"

namespace corvane::sarvik_conversion {

template <class T>
using ConversionResult = corvane::Result<T, SarvikConversionError>;

// Fails below 0 or with a fraction (NaN and the infinities included): "natural
// number literal"; at 2^64 or above: "natural number literal within usize
// range". -0.0 gives 0.
ConversionResult<std::size_t> natural_from_f64(double x);

// The float's shortest decimal text that reads back as the same float,
// without exponent or trailing ".0" (2.5, -1, 1 and twenty zeros for 1e20),
// or "NaN", "inf", "-inf".
std::string float_text(double x);

// The number of a Scalar node; any other node is UnexpectedTerm {"Scalar",
// the node's debug form}.
template <class X>
ConversionResult<double> float_from_cvexpr(const sarvik_ast::CVExpr<X>& expr) {
  const auto* scalar = expr.template get_if<sarvik_ast::expr::Scalar>();
  if (scalar == nullptr) return corvane::err(SarvikConversionError::unexpected_term("Scalar", ast::debug(expr)));
  return scalar->value;
}

template <class X>
ConversionResult<std::size_t> natural_from_expr(const sarvik_ast::CVExpr<X>& expr) {
  return natural_from_f64(CORVANE_TRY(float_from_cvexpr(expr)));
}

// Element by element in order; the first failure is the result.
template <class X>
ConversionResult<std::vector<std::size_t>> naturals_from_exprs(const std::vector<sarvik_ast::CVExpr<X>>& exprs) {
  std::vector<std::size_t> out;
  out.reserve(exprs.size());
  for (const auto& expr : exprs) out.push_back(CORVANE_TRY(natural_from_expr(expr)));
  return out;
}

}  // namespace corvane::sarvik_conversion
