// The dispatcher arms of the operator and collection kinds (each calls its
// rule in its own file), the texts of the pending-argument guard of the
// kinds that can never be functions, and the Ext arm.
#include <string>

#include "corvane_typing/checker_internal.h"
#include "support/internal_error.h"

namespace corvane::typing::checker {

// The returned view points at a string literal, so it stays valid with no owner. An empty view is
// an ordinary answer meaning that the kind has no such text, so callers must test for it before
// building a message. Subscript and the unary and binary operators are examples: they have arms in
// infer_later_kind but no text here.
std::string_view never_function_description(const ast::Expr& e) {
  switch (e.kind()) {
    case ast::ExprKind::Tuple: return "a tuple expression";
    case ast::ExprKind::List: return "a list expression";
    case ast::ExprKind::Dict: return "a dict expression";
    case ast::ExprKind::Slice: return "a slice expression";
    case ast::ExprKind::OverloadedShapeOp: return "a shape or dimension expression";
    case ast::ExprKind::OverloadedComparison: return "a comparison expression";
    case ast::ExprKind::Map: return "a set or tensor expression";
    case ast::ExprKind::Roll: return "a tensor expression";
    case ast::ExprKind::Filter: return "a filtered-set expression";
    case ast::ExprKind::FlatMap: return "a set expression";
    case ast::ExprKind::Rows: return "a tensor expression";
    case ast::ExprKind::Indices: return "an index-set expression";
    case ast::ExprKind::Enumerate: return "a set expression";
    case ast::ExprKind::NDEnumerate: return "an index-enumeration expression";
    case ast::ExprKind::ToSet: return "a set expression";
    case ast::ExprKind::Unique: return "a unique-elements expression";
    // The only kind whose text depends on the node's contents as well as its kind, so the
    // operation is read from the node itself.
    case ast::ExprKind::DictOp:
      switch (e.as<node::DictOp>().op.inner) {
        case ast::DictOpKind::Keys: return "a dict-keys view";
        case ast::DictOpKind::Values: return "a dict-values view";
        case ast::DictOpKind::Items: return "a dict-items view";
      }
      // Each listed operation returns, so only a value outside the three gets here. Without the
      // throw, control would fall into the Range case and call a dictionary view "a range
      // expression".
      throw InternalError("a dictionary view of an unknown kind");
    case ast::ExprKind::Range: return "a range expression";
    case ast::ExprKind::GenArray: return "a tensor expression";
    case ast::ExprKind::GenDict: return "a dict expression";
    default: return {};
  }
}

// Picks the rule by the node's kind alone and hands it the whole located expression, for its span,
// together with the typed view of the same node. The pending arguments are passed on untouched, so
// each rule has to account for them itself; infer_map, for example, ends by applying them to its
// typed node.
InferResult infer_later_kind(TypingContext& cx, const LExpr& e, const PendingArguments& args) {
  const Expr& x = e.inner;
  switch (x.kind()) {
    case ast::ExprKind::OverloadedShapeOp: return infer_shape_op(cx, e, x.as<node::OverloadedShapeOp>(), args);
    case ast::ExprKind::OverloadedUnaryNumeric:
      return infer_unary_numeric(cx, e, x.as<node::OverloadedUnaryNumeric>(), args);
    case ast::ExprKind::OverloadedUnaryLogical:
      return infer_unary_logical(cx, e, x.as<node::OverloadedUnaryLogical>(), args);
    case ast::ExprKind::OverloadedBinaryLogical:
      return infer_binary_logical(cx, e, x.as<node::OverloadedBinaryLogical>(), args);
    case ast::ExprKind::OverloadedBinaryNumeric:
      return infer_binary_numeric(cx, e, x.as<node::OverloadedBinaryNumeric>(), args);
    case ast::ExprKind::Map: return infer_map(cx, e, x.as<node::Map>(), args);
    case ast::ExprKind::Roll: return infer_roll(cx, e, x.as<node::Roll>(), args);
    case ast::ExprKind::Filter: return infer_filter(cx, e, x.as<node::Filter>(), args);
    case ast::ExprKind::FlatMap: return infer_flat_map(cx, e, x.as<node::FlatMap>(), args);
    case ast::ExprKind::Rows: return infer_rows(cx, e, x.as<node::Rows>(), args);
    case ast::ExprKind::Indices: return infer_indices(cx, e, x.as<node::Indices>(), args);
    case ast::ExprKind::Enumerate: return infer_enumerate(cx, e, x.as<node::Enumerate>(), args);
    case ast::ExprKind::NDEnumerate: return infer_ndenumerate(cx, e, x.as<node::NDEnumerate>(), args);
    case ast::ExprKind::Subscript: return infer_subscript(cx, e, x.as<node::Subscript>(), args);
    case ast::ExprKind::ToSet: return infer_to_set(cx, e, x.as<node::ToSet>(), args);
    case ast::ExprKind::Unique: return infer_unique(cx, e, x.as<node::Unique>(), args);
    case ast::ExprKind::DictOp: return infer_dict_op(cx, e, x.as<node::DictOp>(), args);
    case ast::ExprKind::Range: return infer_range(cx, e, x.as<node::Range>(), args);
    case ast::ExprKind::GenArray: return infer_gen_array(cx, e, x.as<node::GenArray>(), args);
    case ast::ExprKind::GenDict: return infer_gen_dict(cx, e, x.as<node::GenDict>(), args);
    // A kind without an arm leaves the switch for the throw below. That is an exception and not a
    // failed InferResult, so the `ok()` tests of the calling rules do not see it.
    default: break;
  }
  throw InternalError("type inference of `" + std::string(ast::kind_name(e.inner.kind())) +
                      "` expressions is not available yet");
}

// Shares the context, expression and arguments form of the other rules but reads none of them: it
// never returns a result, whatever the node holds.
InferResult infer_ext(TypingContext&, const LExpr&, const PendingArguments&) {
  throw InternalError("type inference reached an Ext node, which only the compiler builds");
}

}  // namespace corvane::typing::checker
