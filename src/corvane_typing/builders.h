// Small builders of types and typed nodes shared by the lattice, inference
// and overload resolution: composite-type constructors, the typed operator
// nodes that join and meet build around bounds and sets, the typed integer
// literals, and the read access to a typed node's recorded type.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_ast/expr.h"

namespace corvane::typing {

using ast::DimensionSpec;
using ast::Expr;
using ast::LExpr;
using ast::LType;
using ast::ScalarKind;
using ast::SrcSpan;
using ast::Stage;
using ast::TensorSpec;
using ast::Type;

// The type recorded on a typed (or compiler-phase) node.
inline const Type& type_of(const Expr& e) { return ast::expr_type(e); }
inline const Type& type_of(const LExpr& e) { return ast::expr_type(e.inner); }

Type scalar(Stage mode, ScalarKind kind);
// `natural`, the static natural scalar.
Type static_natural();
Type arrow(LType domain, LType codomain);
Type comparison(LType lhs, LType rhs);
Type set_of(LType element);
Type tuple_of(std::vector<LType> components);
Type total_dict(LType key, LType value);
Type partial_dict(LType key, LType value);

// The key and value of a partial or total dictionary type, and which it is.
struct DictView {
  const LType* key;
  const LType* value;
  bool total;
};
std::optional<DictView> dict_view(const Type& t);
Type range_nat(LExpr upper_bound);
Type element_of(LExpr set);
TensorSpec tensor_spec(std::vector<DimensionSpec> shape, LType element);
// A RangeNat bounded by `bound`, located at the bound's span.
LType located_range_nat(LExpr bound);

// One Specified RangeNat dimension per shape expression, in order; each
// located without a span, its bound keeping its own.
std::vector<DimensionSpec> shape_index_types(const std::vector<LExpr>& shape);

// Typed operator nodes without a span, recording `type` and `evidence` and
// the default LaTeX metadata.
Expr overloaded_binary_logical(ast::BinaryLogicalOp op, LExpr lhs, LExpr rhs, Type type, ast::Evidence evidence);
Expr overloaded_binary_numeric(ast::BinaryNumericOp op, LExpr lhs, LExpr rhs, Type type, ast::Evidence evidence);

// A typed integer literal without a span: `int_literal` records a static
// natural; `narrowest_int_literal` the narrowest static kind holding v
// (binary for 0 and 1, natural above, integer below 0).
LExpr int_literal(std::int64_t v);
LExpr narrowest_int_literal(std::int64_t v);

}  // namespace corvane::typing
