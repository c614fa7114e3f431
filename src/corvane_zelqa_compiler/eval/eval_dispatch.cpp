// The evaluator's dispatch table: every expression kind to the function of
// its node family.
#include "corvane_zelqa_compiler/eval/eval_nodes.h"

namespace corvane::compiler::eval_nodes {

// Routes one expression to the evaluator for its node kind and returns that function's result
// unchanged, whether value or failure. The switch reads the kind tag once, and the matching case
// views the node as its concrete type. Nothing is evaluated here: the node functions receive the
// compiler and come back through the expression evaluator for their operands, so nested trees
// recurse through this switch. No frame is added to a failure on the way out.
EvalResult<EvalValue> dispatch(const Compiler& c, const LExpr& e) {
  namespace node = ast::node;
  const ast::Expr& x = e.inner;
  // The switch has no default, so a compiler warning for unhandled enumerators can point out a
  // kind added without a case. Each case's tag must agree with the node type given to as<>.
  switch (x.kind()) {
    case ast::ExprKind::Literal:
      return literal(x.as<node::Literal>());
    case ast::ExprKind::FVar:
      return fvar(c, x.as<node::FVar>().name);
    case ast::ExprKind::BVar:
      // A bound variable gets the whole expression instead of the compiler: evaluating one is
      // always a failure, and its error needs the source span held by e.
      return bvar(e, x.as<node::BVar>());
    case ast::ExprKind::Sig:
      return sig(c, x.as<node::Sig>());
    case ast::ExprKind::Tuple:
      return tuple(c, x.as<node::Tuple>());
    case ast::ExprKind::List:
      return list(c, e, x.as<node::List>());
    case ast::ExprKind::Dict:
      return dict_literal();
    case ast::ExprKind::Slice:
      return slice(c, x.as<node::Slice>());
    case ast::ExprKind::Lam:
      return lam(c, x.as<node::Lam>());
    case ast::ExprKind::App:
      // The application passes e along as well, because refusing a head that cannot be applied
      // reports e's span.
      return app(c, e, x.as<node::App>());
    case ast::ExprKind::IterCategoryLabels:
      return iter_category_labels(c, x.as<node::IterCategoryLabels>().name);
    case ast::ExprKind::CategoryLabelCount:
      return category_label_count(c, x.as<node::CategoryLabelCount>().name);
    case ast::ExprKind::OverloadedShapeOp:
      return shape_op(c, x.as<node::OverloadedShapeOp>());
    case ast::ExprKind::OverloadedUnaryNumeric:
      return unary_numeric(c, x.as<node::OverloadedUnaryNumeric>());
    case ast::ExprKind::OverloadedUnaryLogical:
      return unary_logical(c, x.as<node::OverloadedUnaryLogical>());
    case ast::ExprKind::OverloadedBinaryLogical:
      return binary_logical(c, x.as<node::OverloadedBinaryLogical>());
    case ast::ExprKind::OverloadedBinaryNumeric:
      return binary_numeric(c, x.as<node::OverloadedBinaryNumeric>());
    case ast::ExprKind::OverloadedComparison:
      return comparison(c, x.as<node::OverloadedComparison>());
    case ast::ExprKind::OverloadedNumericFold:
      return numeric_fold(c, x.as<node::OverloadedNumericFold>());
    case ast::ExprKind::FoldTensorLike:
      return fold_tensor_like(c, x.as<node::FoldTensorLike>());
    case ast::ExprKind::Map:
      return map(c, x.as<node::Map>());
    case ast::ExprKind::Roll:
      return roll(c, x.as<node::Roll>());
    case ast::ExprKind::Filter:
      return filter(c, x.as<node::Filter>());
    case ast::ExprKind::FlatMap:
      return flat_map(c, x.as<node::FlatMap>());
    case ast::ExprKind::Rows:
      return rows(c, x.as<node::Rows>());
    case ast::ExprKind::Indices:
      return indices(c, x.as<node::Indices>());
    case ast::ExprKind::Enumerate:
      return enumerate(c, x.as<node::Enumerate>());
    case ast::ExprKind::NDEnumerate:
      return ndenumerate(c, x.as<node::NDEnumerate>());
    case ast::ExprKind::Subscript:
      return subscript(c, x.as<node::Subscript>());
    case ast::ExprKind::ToSet:
      return to_set(c, x.as<node::ToSet>());
    case ast::ExprKind::Unique:
      return unique(c, x.as<node::Unique>());
    case ast::ExprKind::DictOp:
      return dict_op(c, x.as<node::DictOp>());
    case ast::ExprKind::Range:
      return range(c, x.as<node::Range>());
    case ast::ExprKind::GenArray:
      return gen_array(c, x.as<node::GenArray>());
    case ast::ExprKind::GenDict:
      return gen_dict(c, x.as<node::GenDict>());
    case ast::ExprKind::Ext:
      return ext(x.as<node::Ext>());
  }
  // Reached only when the tag matches none of the cases. It throws instead of returning a failed
  // EvalResult, so callers that inspect results do not see it as a model error.
  throw InternalError("evaluation of an expression of an unknown kind");
}

}  // namespace corvane::compiler::eval_nodes
