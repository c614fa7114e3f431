// The shared bodies of the expression methods and module functions.
#include "corvane_python/expressions/expression_bodies.h"

#include <string>
#include <utility>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/expressions/operator_nodes.h"

namespace corvane::python {
namespace {

using ast::Expr;
using ast::LaTeXMetadata;
using ast::LExpr;
using ast::Located;
using ast::SrcSpan;

// Builds the syntax-tree nodes for the operations that methods and module functions share.
// Operands that arrive as expressions are moved straight into the node, while those that arrive as
// Python objects are converted here first, which can fail and abandon the operation before a node
// exists. The finished node is paired with the caller's source span, in most bodies through one
// small helper.
LExpr converted(PyObject* object) { return extract_expression_like(object).take(); }

// The span given here belongs to the node as a whole; an operator that has a span of its own
// already carries it inside the payload.
template <class Payload>
LExpr located_node(Payload payload, SrcSpan span) {
  return LExpr(Expr::make(std::move(payload)), span);
}

// The text that names the function in the messages of `max` and `min`.
std::string fold_function_name(ast::OverloadedFoldOp op) {
  // Meant for Max and Min only: anything other than Max is reported as "min".
  return op == ast::OverloadedFoldOp::Max ? "max" : "min";
}

}  // namespace

LExpr unary_numeric_body(ast::UnaryNumericOp op, LExpr operand) {
  const SrcSpan span = current_source_span();
  // Negation leaves early because negation_node decides the form of its node; the other operators
  // get the generic node below.
  if (op == ast::UnaryNumericOp::Neg) return negation_node(std::move(operand), span);
  return located_node(
      ast::node::OverloadedUnaryNumeric{Located<ast::UnaryNumericOp>(op, span), std::move(operand), LaTeXMetadata()},
      span);
}

LExpr bnot_body(LExpr operand) {
  const SrcSpan span = current_source_span();
  return located_node(ast::node::OverloadedUnaryLogical{Located<ast::UnaryLogicalOp>(ast::UnaryLogicalOp::Not, span),
                                                        std::move(operand), LaTeXMetadata()},
                      span);
}

LExpr binary_logical_body(ast::BinaryLogicalOp op, LExpr lhs, LExpr rhs) {
  const SrcSpan span = current_source_span();
  return binary_logical_node(op, std::move(lhs), std::move(rhs), span);
}

// The collection is already converted when this runs, so if both arguments are bad, the error of
// the collection is the one raised.
LExpr map_body(PyObject* func, LExpr collection) {
  const SrcSpan span = current_source_span();
  LExpr function = converted(func);
  return located_node(ast::node::Map{std::move(function), std::move(collection), LaTeXMetadata()}, span);
}

LExpr flat_map_body(PyObject* func, LExpr collection) {
  const SrcSpan span = current_source_span();
  LExpr function = converted(func);
  return located_node(ast::node::FlatMap{std::move(function), std::move(collection), LaTeXMetadata()}, span);
}

// A predicate that fails to convert leaves before a node is built or the span is read, unlike in
// map_body, where the span comes first.
LExpr filter_body(PyObject* predicate, LExpr collection) {
  LExpr function = converted(predicate);
  Expr node = Expr::make(ast::node::Filter{std::move(function), std::move(collection), LaTeXMetadata()});
  return LExpr(std::move(node), current_source_span());
}

// The shift becomes an expression, so it need not be a literal integer. The axis is stored as
// given, with nullopt kept for "no axis", and is not compared with the dimensions of the array.
LExpr roll_body(LExpr array, PyObject* shift, std::optional<std::uint64_t> axis) {
  const SrcSpan span = current_source_span();
  LExpr offset = converted(shift);
  return located_node(ast::node::Roll{std::move(array), std::move(offset), axis, LaTeXMetadata()}, span);
}

LExpr view_body(ViewKind kind, LExpr operand) {
  const SrcSpan span = current_source_span();
  // There is no default case, so a compiler that checks enum switches can point out a newly added
  // kind that has no node here.
  switch (kind) {
    case ViewKind::Rows:
      return located_node(ast::node::Rows{std::move(operand), LaTeXMetadata()}, span);
    case ViewKind::Indices:
      return located_node(ast::node::Indices{std::move(operand), LaTeXMetadata()}, span);
    case ViewKind::Enumerate:
      return located_node(ast::node::Enumerate{std::move(operand), LaTeXMetadata()}, span);
    case ViewKind::NDEnumerate:
      return located_node(ast::node::NDEnumerate{std::move(operand), LaTeXMetadata()}, span);
    case ViewKind::Unique:
      return located_node(ast::node::Unique{std::move(operand), LaTeXMetadata()}, span);
    case ViewKind::ToSet:
      return located_node(ast::node::ToSet{std::move(operand), LaTeXMetadata()}, span);
  }
  // Reached only when kind holds a value outside the enumerators, for instance after a bad cast.
  throw InternalError("a view of an unknown kind");
}

LExpr dict_view_body(ast::DictOpKind kind, LExpr operand) {
  const SrcSpan span = current_source_span();
  return located_node(ast::node::DictOp{Located<ast::DictOpKind>(kind), std::move(operand), LaTeXMetadata()}, span);
}

LExpr numeric_fold_body(ast::OverloadedFoldOp op, LExpr operand, Axes axes) {
  // Tests whether a list is present, not whether it has entries: an empty list still builds
  // FoldTensorLike, and only nullopt builds OverloadedNumericFold. Just one branch runs, so
  // operand is moved once.
  Expr node = axes ? Expr::make(ast::node::FoldTensorLike{Located<ast::OverloadedFoldOp>(op), std::move(operand),
                                                          std::move(axes), LaTeXMetadata()})
                   : Expr::make(ast::node::OverloadedNumericFold{Located<ast::OverloadedFoldOp>(op),
                                                                 std::move(operand), LaTeXMetadata()});
  return LExpr(std::move(node), current_source_span());
}

LExpr min_max_body(ast::OverloadedFoldOp op, std::span<PyObject* const> operands, const Axes& axes) {
  const SrcSpan span = current_source_span();
  if (operands.size() == 1) {
    LExpr operand = converted(operands[0]);
    if (axes) {
      return located_node(
          ast::node::FoldTensorLike{Located<ast::OverloadedFoldOp>(op), std::move(operand), axes, LaTeXMetadata()},
          span);
    }
    return located_node(
        ast::node::OverloadedNumericFold{Located<ast::OverloadedFoldOp>(op), std::move(operand), LaTeXMetadata()},
        span);
  }
  const TemplateField function{"function", fold_function_name(op)};
  // The count is checked before the axes, so three operands with an axis report the count, and two
  // with an axis report the axis. Zero operands also end here. The call must not return, because
  // the code below reads operands[0] and operands[1] without another check.
  if (operands.size() != 2) raise_python_layer_error(PythonLayerError::FoldArgumentCount, {&function, 1});
  if (axes) raise_python_layer_error(PythonLayerError::AxisWithBinaryFold, {&function, 1});
  // The left operand is converted first, so its error wins when both are bad.
  LExpr lhs = converted(operands[0]);
  LExpr rhs = converted(operands[1]);
  // The two-operand form uses a different operator enum: max(a, b) becomes a binary Max node, not
  // a fold over a pair.
  const auto binary = op == ast::OverloadedFoldOp::Max ? ast::BinaryNumericOp::Max : ast::BinaryNumericOp::Min;
  return located_node(ast::node::OverloadedBinaryNumeric{Located<ast::BinaryNumericOp>(binary), std::move(lhs),
                                                         std::move(rhs), LaTeXMetadata()},
                      span);
}

LExpr category_label_count_body(Symbol name) {
  return located_node(ast::node::CategoryLabelCount{name, LaTeXMetadata()}, current_source_span());
}

}  // namespace corvane::python
