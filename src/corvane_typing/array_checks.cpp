// Instance checks of the array-like operations.
#include "corvane_typing/array_checks.h"

#include "corvane_ast/printer.h"
#include "corvane_typing/axis_index_types.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/set_iteration.h"

namespace corvane::typing {

namespace ty = ast::ty;

namespace {

Err<TypingError> not_found(const char* kind, const Type& t, SrcSpan loc) {
  return err(typing_error(te::InstanceNotFound{kind, t, loc}));
}

// An array type of the same kind (tensor or jagged) with the given shape and element.
Type array_like(const TensorLikeSpec& like, std::vector<DimensionSpec> shape, LType element) {
  if (like.is_tensor()) return Type::make(ty::Tensor{TensorSpec{std::move(shape), std::move(element)}});
  return Type::make(ty::Jagged{ast::JaggedSpec{std::move(shape), std::move(element)}});
}

TensorLikeSpec spec_like(const TensorLikeSpec& like, std::vector<DimensionSpec> shape, LType element) {
  if (like.is_tensor()) return TensorLikeSpec::tensor(TensorSpec{std::move(shape), std::move(element)});
  return TensorLikeSpec::jagged(ast::JaggedSpec{std::move(shape), std::move(element)});
}

ArrayCheckResult<FunctorDict> functor(const FunctorTypes& types, SrcSpan loc) {
  if (auto spec = TensorLikeSpec::of(types.operand)) {
    const Type& element = spec->element().inner;
    if (!is_subtype(element, types.domain)) {
      return err(typing_error(te::TypeMismatch{ast::display(types.domain), ast::display(element), loc}));
    }
    TensorLikeSpec mapped = spec_like(*spec, spec->shape(), LType(types.codomain));
    Type result = mapped.array_type();
    return std::pair{std::move(result), FunctorDict{std::move(mapped)}};
  }
  auto iteration = typing_check_set_iteration(types.operand, loc);
  if (!iteration.ok()) return not_found("Tensor or set-like type", types.operand, loc);
  return std::pair{set_of(LType(types.codomain)), FunctorDict{std::move(iteration).value().second}};
}

ArrayCheckResult<IndicesDict> indices(const Type& t, const LExpr& array, SrcSpan loc) {
  auto spec = TensorLikeSpec::of(t);
  if (!spec) return not_found("indices", t, loc);
  std::vector<LType> axes = axis_index_types(*spec, array);
  Type result = axes.size() == 1 ? set_of(std::move(axes.front())) : set_of(LType(tuple_of(std::move(axes))));
  return std::pair{std::move(result), IndicesDict{*spec}};
}

ArrayCheckResult<NDEnumerateDict> ndenumerate(const Type& t, const LExpr& array, SrcSpan loc) {
  auto spec = TensorLikeSpec::of(t);
  if (!spec) return not_found("ndenumerate", t, loc);
  LType index(tuple_of(axis_index_types(*spec, array)));
  LType pair(tuple_of({std::move(index), spec->element()}));
  return std::pair{array_like(*spec, spec->shape(), std::move(pair)), NDEnumerateDict{*spec}};
}

ArrayCheckResult<RowsDict> rows(const Type& t, const LExpr& array, SrcSpan loc) {
  auto spec = TensorLikeSpec::of(t);
  if (!spec) return not_found("rows", t, loc);
  const auto& shape = spec->shape();
  LType first;
  if (shape.empty()) {
    first = LType(range_nat(int_literal(1)));
  } else if (!shape.front().is_inferred()) {
    first = shape.front().type;
  } else {
    first = LType(range_nat(typed_len_at(*spec, array, 0)));
  }
  LType row;
  RowsShape kind;
  if (shape.size() <= 1) {
    row = spec->element();
    kind = shape.empty() ? RowsShape::ZeroDim : RowsShape::OneDim;
  } else {
    std::vector<DimensionSpec> rest(shape.begin() + 1, shape.end());
    row = LType(array_like(*spec, std::move(rest), spec->element()));
    kind = RowsShape::AtLeastTwoDim;
  }
  Type result = Type::make(ty::Tensor{TensorSpec{{DimensionSpec::specified(std::move(first))}, std::move(row)}});
  return std::pair{std::move(result), RowsDict{kind, *spec}};
}

ArrayCheckResult<TensorLikeDict> tensor_like_op(const Type& t, const ast::ShapeOp& op, SrcSpan loc) {
  auto spec = TensorLikeSpec::of(t);
  if (!spec) return not_found("tensor dimension", t, loc);
  const auto& shape = spec->shape();
  const std::uint64_t n = shape.size();
  if (op.kind == ast::ShapeOp::Kind::Shape) {
    if (!spec->is_tensor()) return err(typing_error(te::ShapeNotSupportedForJagged{loc}));
    std::vector<LType> naturals(n, LType(static_natural()));
    return std::pair{tuple_of(std::move(naturals)), TensorLikeDict{*spec}};
  }
  const std::uint64_t axis = op.axis.inner;
  if (axis >= n) return err(typing_error(te::LenAtExceedsDimension{axis, {shape}, loc}));
  if (!spec->is_tensor() && axis != 0) return err(typing_error(te::NonZeroLenAtJagged{axis, loc}));
  return std::pair{static_natural(), TensorLikeDict{*spec}};
}

}  // namespace

ArrayCheckResult<FunctorDict> typing_check_functor(const FunctorTypes& types, SrcSpan loc) {
  return with_frame(functor(types, loc), frame::CheckFunctor{types.operand, loc});
}

ArrayCheckResult<IndicesDict> typing_check_indices(const Type& t, const LExpr& array, SrcSpan loc) {
  return with_frame(indices(t, array, loc), frame::CheckIndices{t, array, loc});
}

ArrayCheckResult<NDEnumerateDict> typing_check_ndenumerate(const Type& t, const LExpr& array, SrcSpan loc) {
  return with_frame(ndenumerate(t, array, loc), frame::CheckNDEnumerate{t, array, loc});
}

ArrayCheckResult<RowsDict> typing_check_rows(const Type& t, const LExpr& array, SrcSpan loc) {
  return with_frame(rows(t, array, loc), frame::CheckRows{t, array, loc});
}

ArrayCheckResult<TensorLikeDict> typing_check_tensor_like_op(const Type& t, const ast::ShapeOp& op, SrcSpan loc) {
  return with_frame(tensor_like_op(t, op, loc), frame::CheckTensorLikeOp{t, op, loc});
}

}  // namespace corvane::typing
