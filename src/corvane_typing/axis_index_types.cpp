// Index types of an array's axes.
#include "corvane_typing/axis_index_types.h"

#include "corvane_typing/array_evidence.h"
#include "corvane_typing/builders.h"

namespace corvane::typing {

ast::LExpr typed_len_at(const TensorLikeSpec& spec, const ast::LExpr& array, std::uint64_t axis) {
  return ast::LExpr(Expr::make(ast::node::OverloadedShapeOp{
      ast::Located<ast::ShapeOp>(ast::ShapeOp::len_at(ast::Located<std::uint64_t>(axis))), array,
      ast::WithTypeAndDictionary{scalar(Stage::Static, ScalarKind::Natural), make_evidence(TensorLikeDict{spec}),
                                 {}}}));
}

std::vector<ast::LType> axis_index_types(const TensorLikeSpec& spec, const ast::LExpr& array) {
  const auto& shape = spec.shape();
  std::vector<ast::LType> out;
  out.reserve(shape.size());
  for (std::uint64_t i = 0; i < shape.size(); ++i) {
    const DimensionSpec& d = shape[i];
    if (!d.is_inferred()) {
      out.push_back(d.type);
    } else if (spec.is_tensor()) {
      out.emplace_back(range_nat(typed_len_at(spec, array, i)));
    } else {
      out.emplace_back(scalar(Stage::Static, ScalarKind::Natural));
    }
  }
  return out;
}

}  // namespace corvane::typing
