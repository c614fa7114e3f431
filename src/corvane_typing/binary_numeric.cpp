// Binary numeric operator resolution.
#include "corvane_typing/binary_numeric.h"

#include <array>

#include "corvane_ast/print_fixity.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/normalize.h"
#include "corvane_typing/resolver_support.h"
#include "support/internal_error.h"

namespace corvane::typing {

namespace ty = ast::ty;
namespace bn = binary_numeric_dict;
using ast::BinaryNumericOp;
using K = ast::TypeKind;

namespace {

using Resolved = Result<BinaryNumericResolution, TypingError>;

// The eight scalar types, built once: the scalar rule hands out copies.
const Type& scalar_type(Stage mode, ScalarKind kind) {
  static const auto table = [] {
    std::array<Type, 8> t;
    for (int m = 0; m < 2; ++m) {
      for (int k = 0; k < 4; ++k) t[m * 4 + k] = scalar(static_cast<Stage>(m), static_cast<ScalarKind>(k));
    }
    return t;
  }();
  return table[static_cast<int>(mode) * 4 + static_cast<int>(kind)];
}

ScalarKind kind_of(const Type& t) {
  if (const auto* s = t.dyn<ty::Scalar>()) return s->kind;
  return ScalarKind::Natural;  // RangeNat
}

bool is_binary_scalar(const Type& t) {
  const auto* s = t.dyn<ty::Scalar>();
  return s && s->kind == ScalarKind::Binary;
}

Resolved no_instance(const Type& l, const Type& r, BinaryNumericOp op, SrcSpan loc, bool key_types = false) {
  std::string kind = "numeric operator " + ast::display(op);
  if (key_types) kind += " (incompatible key types)";
  return err(typing_error(te::BinaryInstanceNotFound{std::move(kind), l, r, loc}));
}

// The array type of `spec`'s kind with `shape` and `element`.
TensorLikeSpec respec(const TensorLikeSpec& spec, std::vector<DimensionSpec> shape, Type element) {
  if (spec.is_tensor()) return TensorLikeSpec::tensor(TensorSpec{std::move(shape), unlocated(std::move(element))});
  return TensorLikeSpec::jagged(JaggedSpec{std::move(shape), unlocated(std::move(element))});
}

Resolved resolve(const Type& a, const Type& b, BinaryNumericOp op, SrcSpan loc);

// The shapes of two tensors joined axis by axis (an inferred axis yields to
// a known one; known axes must be equivalent, the left one is kept). Two
// shapes that agree axis for axis, as written, are the left one: the
// common case needs no equivalence test.
std::optional<Shape> unify_shapes(const Shape& a, const Shape& b) {
  bool same = a.size() == b.size();
  for (std::size_t i = 0; same && i < a.size(); ++i) {
    same = a[i].is_inferred() ? b[i].is_inferred()
                              : !b[i].is_inferred() && ast::structural_eq(a[i].type.inner, b[i].type.inner);
  }
  if (same) return a;
  return join_shapes(a, b);
}

// A scalar-like side against a tensor or jagged array.
Resolved against_array(const Type& scalar_side, const TensorLikeSpec& array, bool scalar_left, BinaryNumericOp op,
                       SrcSpan loc) {
  const Type& element = array.element().inner;
  Resolved inner = scalar_left ? resolve(scalar_side, element, op, loc) : resolve(element, scalar_side, op, loc);
  if (!inner.ok()) return inner;
  auto [t, d] = std::move(inner).value();
  TensorLikeSpec spec = respec(array, array.shape(), std::move(t));
  Type result = spec.array_type();
  BinaryNumericDictBox box(std::move(d));
  if (scalar_left) return BinaryNumericResolution{std::move(result), bn::ScalarVsTensorLike{std::move(box), spec}};
  return BinaryNumericResolution{std::move(result), bn::TensorLikeVsScalar{spec, std::move(box)}};
}

// Dictionary levels: resolves the value types and builds the result.
template <class Case>
Resolved dict_level(const Type& lv, const Type& rv, const LType& key, bool total, BinaryNumericOp op, SrcSpan loc) {
  Resolved inner = resolve(lv, rv, op, loc);
  if (!inner.ok()) return inner;
  auto [t, d] = std::move(inner).value();
  LType value = unlocated(std::move(t));
  Type result = total ? total_dict(key, value) : partial_dict(key, value);
  return BinaryNumericResolution{std::move(result), Case{{key, std::move(value), BinaryNumericDictBox(std::move(d))}}};
}

// One level on the normalised operand types.
Resolved resolve_normal(const Type& L, const Type& R, BinaryNumericOp op, SrcSpan loc) {
  const bool ls = scalar_like(L);
  const bool rs = scalar_like(R);
  if (ls && rs) return BinaryNumericResolution{binary_numeric_scalar_type(L, R, op), bn::Scalar{}};

  const K kl = L.kind();
  const K kr = R.kind();
  if (kr == K::Tensor) {
    if (ls) return against_array(L, *TensorLikeSpec::of(R), true, op, loc);
    if (kl == K::Tensor) {
      const TensorSpec& lspec = L.as<ty::Tensor>().spec;
      const TensorSpec& rspec = R.as<ty::Tensor>().spec;
      // The shapes first: a mismatch is reported on the whole tensors.
      auto shape = unify_shapes(lspec.shape, rspec.shape);
      if (!shape) return no_instance(L, R, op, loc);
      Resolved inner = resolve(lspec.element.inner, rspec.element.inner, op, loc);
      if (!inner.ok()) return inner;
      auto [t, d] = std::move(inner).value();
      TensorLikeSpec spec = TensorLikeSpec::tensor(TensorSpec{std::move(*shape), unlocated(std::move(t))});
      Type result = spec.array_type();
      return BinaryNumericResolution{std::move(result),
                                     bn::TensorLikeVsTensorLike{std::move(spec), BinaryNumericDictBox(std::move(d))}};
    }
  } else if (kr == K::Jagged) {
    if (ls) return against_array(L, *TensorLikeSpec::of(R), true, op, loc);
  } else if (kl == K::Tensor || kl == K::Jagged) {
    if (rs) return against_array(R, *TensorLikeSpec::of(L), false, op, loc);
  } else if (kr == K::TotalDict) {
    const auto& rd = R.as<ty::TotalDict>();
    if (ls) return dict_level<bn::ScalarVsTotalDict>(L, rd.value.inner, rd.key, true, op, loc);
    if (kl == K::TotalDict) {
      const auto& ld = L.as<ty::TotalDict>();
      if (!equivalent(ld.key.inner, rd.key.inner)) return no_instance(L, R, op, loc, true);
      return dict_level<bn::TotalDictVsTotalDict>(ld.value.inner, rd.value.inner, ld.key, true, op, loc);
    }
  } else if (kl == K::TotalDict) {
    const auto& ld = L.as<ty::TotalDict>();
    if (rs) return dict_level<bn::TotalDictVsScalar>(ld.value.inner, R, ld.key, true, op, loc);
  } else if (kr == K::PartialDict) {
    const auto& rd = R.as<ty::PartialDict>();
    if (ls) return dict_level<bn::ScalarVsPartialDict>(L, rd.value.inner, rd.key, false, op, loc);
  } else if (kl == K::PartialDict) {
    const auto& ld = L.as<ty::PartialDict>();
    if (rs) return dict_level<bn::PartialDictVsScalar>(ld.value.inner, R, ld.key, false, op, loc);
  }
  // Fallback: an ElementOf side becomes its element type and the pair is
  // retried (both sides are always tried).
  Type l2 = L;
  Type r2 = R;
  const bool changed_l = resolve_element_of(l2);
  const bool changed_r = resolve_element_of(r2);
  if (changed_l || changed_r) return resolve(l2, r2, op, loc);
  return no_instance(L, R, op, loc);
}

Resolved resolve_guarded(const Type& a, const Type& b, BinaryNumericOp op, SrcSpan loc) {
  TypeDepthGuard guard(a, b);
  return resolve_normal(normalize_operand(a), normalize_operand(b), op, loc);
}

Resolved resolve(const Type& a, const Type& b, BinaryNumericOp op, SrcSpan loc) {
  Resolved r = may_nest(a, b) ? resolve_guarded(a, b, op, loc) : resolve_normal(a, b, op, loc);
  if (r.ok()) return r;
  TypingError e = std::move(r).error();
  e.push(frame::CheckBinaryNumericOp{a, b, op, loc});
  return err(std::move(e));
}

}  // namespace

Type binary_numeric_scalar_type(const Type& L, const Type& R, BinaryNumericOp op) {
  if (!scalar_like(L) || !scalar_like(R)) {
    throw InternalError("the scalar rule of a binary numeric operator reached with a non-scalar operand");
  }
  // A range is static; a scalar has its own stage (is_dynamic, read for
  // these two variants, without its walk).
  auto dynamic = [](const Type& t) {
    const auto* s = t.dyn<ty::Scalar>();
    return s && s->mode == Stage::Dynamic;
  };
  const Stage mode = (dynamic(L) || dynamic(R)) ? Stage::Dynamic : Stage::Static;
  ScalarKind kind;
  if (is_binary_scalar(L) && is_binary_scalar(R)) {
    kind = op == BinaryNumericOp::Add   ? ScalarKind::Natural
           : op == BinaryNumericOp::Sub ? ScalarKind::Integer
                                        : ScalarKind::Binary;
  } else if (op == BinaryNumericOp::Sub && L.is<ty::RangeNat>() && R.is<ty::RangeNat>()) {
    kind = ScalarKind::Integer;
  } else if (op == BinaryNumericOp::Div) {
    kind = ScalarKind::Float;
  } else {
    kind = join_kinds(kind_of(L), kind_of(R));
  }
  return scalar_type(mode, kind);
}

Result<BinaryNumericResolution, TypingError> resolve_binary_numeric(const Type& lhs, const Type& rhs,
                                                                    BinaryNumericOp op, SrcSpan loc) {
  return resolve(lhs, rhs, op, loc);
}

}  // namespace corvane::typing
