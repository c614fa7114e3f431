// Type and typed-node builders.
#include "corvane_typing/builders.h"

namespace corvane::typing {

namespace ty = ast::ty;

// Assembles types and typed expression nodes from parts that callers have already worked out;
// nothing here infers a type or checks that the parts agree. Arguments taken by value are moved
// into the new node. Spans are kept only where a part brings its own or a builder copies one over,
// and dict_view goes the other way, reading a dictionary type back into its parts.
Type scalar(Stage mode, ScalarKind kind) { return ast::make_scalar(mode, kind); }
Type static_natural() { return scalar(Stage::Static, ScalarKind::Natural); }
Type arrow(LType domain, LType codomain) { return Type::make(ty::Arrow{std::move(domain), std::move(codomain)}); }
Type comparison(LType lhs, LType rhs) { return Type::make(ty::Comparison{std::move(lhs), std::move(rhs)}); }
Type set_of(LType element) { return Type::make(ty::Set{std::move(element)}); }
Type tuple_of(std::vector<LType> components) { return Type::make(ty::Tuple{std::move(components)}); }
Type total_dict(LType key, LType value) { return Type::make(ty::TotalDict{std::move(key), std::move(value)}); }
Type partial_dict(LType key, LType value) { return Type::make(ty::PartialDict{std::move(key), std::move(value)}); }
Type range_nat(LExpr upper_bound) { return Type::make(ty::RangeNat{std::move(upper_bound)}); }
Type element_of(LExpr set) { return Type::make(ty::ElementOf{std::move(set)}); }

TensorSpec tensor_spec(std::vector<DimensionSpec> shape, LType element) {
  return TensorSpec{std::move(shape), std::move(element)};
}

LType located_range_nat(LExpr bound) {
  // Copied before the move below, which may leave `bound` without its contents.
  SrcSpan span = bound.src_span;
  return LType(range_nat(std::move(bound)), span);
}

// An empty shape gives an empty vector. The expressions are copied, so the caller's shape stays
// intact.
std::vector<DimensionSpec> shape_index_types(const std::vector<LExpr>& shape) {
  std::vector<DimensionSpec> out;
  out.reserve(shape.size());
  for (const LExpr& x : shape) out.push_back(DimensionSpec::specified(LType(range_nat(x))));
  return out;
}

// `type` and `evidence` are recorded as given, so the caller must pass the pair that belongs to
// these operands and this operator.
Expr overloaded_binary_logical(ast::BinaryLogicalOp op, LExpr lhs, LExpr rhs, Type type, ast::Evidence evidence) {
  return Expr::make(
      ast::node::OverloadedBinaryLogical{ast::Located<ast::BinaryLogicalOp>(op), std::move(lhs), std::move(rhs),
                                         ast::WithTypeAndDictionary{std::move(type), std::move(evidence), {}}});
}

Expr overloaded_binary_numeric(ast::BinaryNumericOp op, LExpr lhs, LExpr rhs, Type type, ast::Evidence evidence) {
  return Expr::make(
      ast::node::OverloadedBinaryNumeric{ast::Located<ast::BinaryNumericOp>(op), std::move(lhs), std::move(rhs),
                                         ast::WithTypeAndDictionary{std::move(type), std::move(evidence), {}}});
}

namespace {
LExpr typed_int(std::int64_t v, ScalarKind kind) {
  return LExpr(Expr::make(ast::node::Literal{ast::Located<ast::Literal>(ast::Literal::integer(v)),
                                             ast::WithType{scalar(Stage::Static, kind), {}}}));
}
}  // namespace

LExpr int_literal(std::int64_t v) { return typed_int(v, ScalarKind::Natural); }

LExpr narrowest_int_literal(std::int64_t v) {
  // The negative test runs first, so `v <= 1` can only mean 0 or 1: -1 gives Integer, 1 gives
  // Binary, 2 gives Natural.
  ScalarKind kind = v < 0 ? ScalarKind::Integer : v <= 1 ? ScalarKind::Binary : ScalarKind::Natural;
  return typed_int(v, kind);
}

// The view points into `t` and owns nothing, so `t` must outlive it. Any type other than the two
// dictionaries gives nullopt.
std::optional<DictView> dict_view(const Type& t) {
  if (const auto* d = t.dyn<ast::ty::PartialDict>()) return DictView{&d->key, &d->value, false};
  if (const auto* d = t.dyn<ast::ty::TotalDict>()) return DictView{&d->key, &d->value, true};
  return std::nullopt;
}

}  // namespace corvane::typing
