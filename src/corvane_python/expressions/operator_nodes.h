// The nodes that Python operators build: binary arithmetic and logical
// operators, powers with an optional modulo, comparisons and negation, each
// with the empty user-phase metadata and the caller's span where it belongs.
#pragma once

#include <optional>

#include "corvane_ast/expr.h"

namespace corvane::python {

// lhs op rhs for + - * / %: node and operator both at `span`.
ast::LExpr binary_numeric_node(ast::BinaryNumericOp op, ast::LExpr lhs, ast::LExpr rhs, ast::SrcSpan span);

// lhs op rhs for & | ^ and diff: node and operator both at `span`.
ast::LExpr binary_logical_node(ast::BinaryLogicalOp op, ast::LExpr lhs, ast::LExpr rhs, ast::SrcSpan span);

// base ** exponent, or (base ** exponent) % modulo: only the outermost node
// is located (at `span`); the operators and an inner Pow have no span.
ast::LExpr power_node(ast::LExpr base, ast::LExpr exponent, std::optional<ast::LExpr> modulo, ast::SrcSpan span);

// lhs op rhs for the six comparisons: the node at `span`, the operator
// without a span.
ast::LExpr comparison_node(ast::ComparisonOp op, ast::LExpr lhs, ast::LExpr rhs, ast::SrcSpan span);

// -arg: node and operator at `span`.
ast::LExpr negation_node(ast::LExpr arg, ast::SrcSpan span);

}  // namespace corvane::python
