// The shared bodies of the expression-building operations: the one routine
// per operation that builds its node. The methods of the five
// expression-like classes and the module functions convert their arguments
// and receiver, then hand everything to the body of the same name.
//
// Every body takes the caller's span itself (current_source_span, which
// never fails), gives new nodes the empty user-phase metadata, and checks
// neither types nor shapes: a node that makes no sense is refused later,
// when the expression is type-checked. A conversion that fails inside a
// body raises its error unchanged (PythonErrorSet, exception pending).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// A list of axes, each with its own span; absent means "no axis", which
// differs from an empty list (that folds nothing).
using Axes = std::optional<std::vector<ast::Located<std::uint64_t>>>;

// OverloadedUnaryNumeric with `op` at the caller's span (node too). The
// body of every elementwise function, and of `neg`.
ast::LExpr unary_numeric_body(ast::UnaryNumericOp op, ast::LExpr operand);

// OverloadedUnaryLogical with `Not` at the caller's span.
ast::LExpr bnot_body(ast::LExpr operand);

// OverloadedBinaryLogical (And, Or, Xor, Diff) at the caller's span, the
// operands in the order given.
ast::LExpr binary_logical_body(ast::BinaryLogicalOp op, ast::LExpr lhs, ast::LExpr rhs);

// Map / FlatMap {func, arg}: the span is taken first, then `func` is
// converted (a callable becomes a lambda).
ast::LExpr map_body(PyObject* func, ast::LExpr collection);
ast::LExpr flat_map_body(PyObject* func, ast::LExpr collection);

// Filter {predicate, operand}: the predicate is converted first, the span
// taken after the node is built.
ast::LExpr filter_body(PyObject* predicate, ast::LExpr collection);

// Roll {array, offset, axis}: the span first, then the shift converted.
ast::LExpr roll_body(ast::LExpr array, PyObject* shift, std::optional<std::uint64_t> axis);

// The one-operand views and conversions.
enum class ViewKind : std::uint8_t { Rows, Indices, Enumerate, NDEnumerate, Unique, ToSet };
ast::LExpr view_body(ViewKind kind, ast::LExpr operand);

// DictOp with `kind` (operator without location) at the caller's span.
ast::LExpr dict_view_body(ast::DictOpKind kind, ast::LExpr operand);

// `sum` / `prod` (op is Sum or Prod): OverloadedNumericFold without axes,
// FoldTensorLike with them; the span is taken after the node is built.
ast::LExpr numeric_fold_body(ast::OverloadedFoldOp op, ast::LExpr operand, Axes axes);

// `max` / `min` (op is Max or Min) over the operand objects: one operand is
// the fold over it (with the axes, if any); two are the binary Max/Min of
// both, and refuse axes (AxisWithBinaryFold, E-TE0605); any other number
// fails with FoldArgumentCount (E-TE0606). Operands are converted here.
ast::LExpr min_max_body(ast::OverloadedFoldOp op, std::span<PyObject* const> operands, const Axes& axes);

// CategoryLabelCount naming the label, at the caller's span.
ast::LExpr category_label_count_body(Symbol name);

}  // namespace corvane::python
