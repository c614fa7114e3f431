// Fold resolution: monoids, folds over sets, folds of arrays.
#include "corvane_typing/overload_fold.h"

#include <algorithm>

#include <absl/container/flat_hash_set.h>

#include "corvane_ast/print_fixity.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "corvane_typing/resolver_support.h"
#include "corvane_typing/set_iteration.h"

namespace corvane::typing {

namespace ty = ast::ty;
namespace md = monoid_dict;
using ast::OverloadedFoldOp;

namespace {

using MonoidResult = Result<std::pair<Type, MonoidDict>, TypingError>;

TypingError not_supported(std::string kind, const Type& t, SrcSpan loc) {
  return typing_error(te::InstanceNotFound{std::move(kind), t, loc});
}

// An array element: its own element's monoid, then the array level.
template <class Payload>
MonoidResult array_monoid(const Type& t, OverloadedFoldOp op, SrcSpan loc) {
  const auto& spec = t.as<Payload>().spec;
  // Recursing through resolve_monoid rather than monoid_unframed gives each nested array level its
  // own depth guard and its own CheckMonoid frame when it fails.
  auto inner = resolve_monoid(spec.element.inner, op, loc);
  if (!inner.ok()) return err(std::move(inner).error());
  auto [result, inner_dict] = std::move(inner).value();
  // The inner evidence is scalar only when the elements are scalars or ranges. An array whose
  // elements are arrays of scalars therefore passes under sum and prod but stops here under min
  // and max, with the type of this level in the error.
  if (!inner_dict.is_scalar() && (op == OverloadedFoldOp::Min || op == OverloadedFoldOp::Max)) {
    return err(not_supported(ast::display(op) + " of non-scalar elements", t, loc));
  }
  // The array level's spec, its element replaced by the element's result.
  LType element(result, spec.element.src_span);
  // The spec records the type after folding, not the one in t. Under sum, an array of shape [3]
  // with binary elements keeps its shape [3] here but carries natural as its element.
  TensorLikeSpec like = [&] {
    if constexpr (std::is_same_v<Payload, ty::Tensor>) return TensorLikeSpec::tensor(ast::TensorSpec{spec.shape, element});
    else return TensorLikeSpec::jagged(ast::JaggedSpec{spec.shape, element});
  }();
  return std::pair{std::move(result), MonoidDict(md::TensorLike{std::move(like), EvidenceBox<MonoidDict>(std::move(inner_dict))})};
}

MonoidResult monoid_unframed(const Type& t, OverloadedFoldOp op, SrcSpan loc) {
  if (const auto* s = t.dyn<ty::Scalar>()) {
    // Adding binaries can leave the binary range, as 1 + 1 = 2 does, so the sum widens to natural.
    // Products, minima and maxima of 0 and 1 stay within 0 and 1 and fall through to the unchanged
    // type.
    if (s->kind == ScalarKind::Binary && op == OverloadedFoldOp::Sum) {
      return std::pair{scalar(s->mode, ScalarKind::Natural), MonoidDict(md::Scalar{})};
    }
    return std::pair{t, MonoidDict(md::Scalar{})};
  }
  if (t.is<ty::RangeNat>()) return std::pair{t, MonoidDict(md::Scalar{})};
  if (t.is<ty::Tensor>()) return array_monoid<ty::Tensor>(t, op, loc);
  if (t.is<ty::Jagged>()) return array_monoid<ty::Jagged>(t, op, loc);
  return err(not_supported("additive or multiplicative unit", t, loc));
}

// The folded axes, checked in the order given: a repeated axis first, then
// one beyond the array's dimensions, each located at its own entry.
Result<std::vector<std::uint64_t>, TypingError> check_axes(const FoldAxes& axes, std::uint64_t ndim) {
  // The two tests run entry by entry, not as two passes. With two dimensions, axes 0, 0, 7 report
  // the second 0 as a duplicate, while 5, 5 report the first 5 as out of range, because it has not
  // been recorded yet.
  absl::flat_hash_set<std::uint64_t> seen;
  std::vector<std::uint64_t> accepted;
  for (const auto& a : axes) {
    if (seen.contains(a.inner)) return err(typing_error(te::DuplicateAxis{a.inner, a.src_span}));
    if (a.inner >= ndim) return err(typing_error(te::InvalidAxis{a.inner, ndim, a.src_span}));
    seen.insert(a.inner);
    accepted.push_back(a.inner);
  }
  // tensor_fold_unframed looks axes up by binary search, so the list must leave here ascending.
  // The order the caller wrote survives only in the CheckTensorFold frame.
  std::sort(accepted.begin(), accepted.end());
  return accepted;
}

using TensorFoldResult = Result<std::pair<Type, TensorFoldDict>, TypingError>;

// The spec goes into the evidence as the operand has it, so a widened element, such as natural for
// a sum of binaries, shows only in the result type and not in this spec.
TensorFoldResult full_fold(const ast::LType& element, TensorLikeSpec spec, OverloadedFoldOp op, SrcSpan loc) {
  auto monoid = resolve_monoid(element.inner, op, loc);
  if (!monoid.ok()) return err(std::move(monoid).error());
  auto [result, dict] = std::move(monoid).value();
  return std::pair{std::move(result), TensorFoldDict{FullTensorFoldDict{std::move(dict), std::move(spec)}}};
}

TensorFoldResult tensor_fold_unframed(const Type& t, const std::optional<FoldAxes>& axes, OverloadedFoldOp op,
                                      SrcSpan loc) {
  if (!axes) {
    // Without axes the operand only has to be viewable as tensor-like, so tensors and jagged
    // arrays both go on to full_fold.
    auto spec = TensorLikeSpec::of(t);
    if (!spec) return err(not_supported(ast::display(op), t, loc));
    return full_fold(spec->element(), *spec, op, loc);
  }
  // A present axis list demands a tensor, even when the list is empty; a jagged array fails here.
  const auto* tensor = t.dyn<ty::Tensor>();
  if (!tensor) return err(not_supported(ast::display(op) + " along an axis", t, loc));
  const ast::TensorSpec& spec = tensor->spec;
  // The element is resolved before the axes are looked at, so an operand with both an unsupported
  // element and a bad axis reports the element.
  auto monoid = resolve_monoid(spec.element.inner, op, loc);
  if (!monoid.ok()) return err(std::move(monoid).error());
  auto folded = check_axes(*axes, spec.shape.size());
  if (!folded.ok()) return err(std::move(folded).error());
  std::vector<std::uint64_t> folded_axes = std::move(folded).value();
  std::vector<ast::DimensionSpec> remaining;
  // Unfolded axes keep their relative order. For shape [2, 3, 4] and axes 2, 0 the sorted list is
  // 0, 2 and only the axis of length 3 remains.
  for (std::size_t i = 0; i < spec.shape.size(); ++i) {
    if (!std::binary_search(folded_axes.begin(), folded_axes.end(), i)) remaining.push_back(spec.shape[i]);
  }
  auto [result, dict] = std::move(monoid).value();
  // Every axis folded: the same answer as a fold without axes.
  if (remaining.empty()) {
    TensorFoldDict full{FullTensorFoldDict{std::move(dict), TensorLikeSpec::tensor(spec)}};
    return std::pair{std::move(result), std::move(full)};
  }
  // The evidence holds the operand's whole spec, including the folded axes, while the result type
  // below is built from the remaining axes alone.
  PartialTensorFoldDict along{std::move(dict), std::move(folded_axes), spec};
  TensorFoldDict partial{std::move(along)};
  // The element comes from the monoid even if no axis was folded, so a sum of a binary tensor over
  // an empty axis list is typed as a natural tensor of the same shape.
  Type result_tensor = Type::make(ty::Tensor{tensor_spec(std::move(remaining), LType(std::move(result)))});
  return std::pair{std::move(result_tensor), std::move(partial)};
}

}  // namespace

MonoidResult resolve_monoid(const Type& element, OverloadedFoldOp op, SrcSpan loc) {
  std::optional<TypeDepthGuard> guard;
  // The guard sits in an optional declared outside the condition so that it lives until the return
  // and covers the recursion through array_monoid.
  if (may_nest(element, element)) guard.emplace(element, element);
  return with_frame(monoid_unframed(element, op, loc), frame::CheckMonoid{element, op, loc});
}

Result<std::pair<Type, NumericFoldDict>, TypingError> resolve_numeric_fold(const Type& operand, OverloadedFoldOp op,
                                                                           SrcSpan loc) {
  // Wrapping both steps in a lambda lets a failure of the iteration or of the monoid leave through
  // the one with_frame call below. A monoid failure already carries its CheckMonoid frames by
  // then, and the fold's frame is added after them.
  auto resolve = [&]() -> Result<std::pair<Type, NumericFoldDict>, TypingError> {
    auto iteration = typing_check_set_iteration(operand, loc);
    if (!iteration.ok()) return err(std::move(iteration).error());
    SetDict set_dict = std::move(iteration).value().second;
    auto monoid = resolve_monoid(set_dict_element_type(set_dict), op, loc);
    if (!monoid.ok()) return err(std::move(monoid).error());
    auto [result, monoid_dict] = std::move(monoid).value();
    return std::pair{std::move(result), NumericFoldDict{std::move(set_dict), std::move(monoid_dict)}};
  };
  return with_frame(resolve(), frame::CheckNumericFold{op, operand, loc});
}

TensorFoldResult resolve_tensor_fold(const Type& operand, const std::optional<FoldAxes>& axes, OverloadedFoldOp op,
                                     SrcSpan loc) {
  TypeDepthGuard guard(operand, operand);
  return with_frame(tensor_fold_unframed(operand, axes, op, loc), frame::CheckTensorFold{op, operand, axes, loc});
}

}  // namespace corvane::typing
