// Comparison resolution and staging.
#include "corvane_typing/overload_comparison.h"

#include "corvane_ast/print_fixity.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/normalize.h"
#include "corvane_typing/resolver_support.h"

namespace corvane::typing {

namespace cd = comparison_dict;
namespace ty = ast::ty;

namespace {

// The result type of every level that keeps its operands: the comparison of
// the two normalised operand types.
Type plain_result(const Type& l, const Type& r) { return comparison(unlocated(l), unlocated(r)); }

std::string operator_kind(ast::ComparisonOp op) { return "comparison operator " + ast::display(op); }

TypingError no_instance(const Type& l, const Type& r, ast::ComparisonOp op, SrcSpan loc) {
  return typing_error(te::BinaryInstanceNotFound{operator_kind(op), l, r, loc});
}

// The evidence of one nested level (element, value), or its failure as is.
Result<EvidenceBox<ComparisonDict>, TypingError> resolve_inner(const Type& l, const Type& r, ast::ComparisonOp op,
                                                         SrcSpan loc) {
  auto inner = resolve_comparison_framed(l, r, op, loc);
  if (!inner.ok()) return err(std::move(inner).error());
  // Only the evidence is kept. The nested result type is dropped, because callers of this helper
  // report the outer operand types instead.
  return EvidenceBox<ComparisonDict>(std::move(inner).value().second);
}

// A container operand against a scalar-like one: the element (or value)
// level decides, the container level keeps both operand types.
template <class Make>
ComparisonResolution lifted(const Type& l, const Type& r, const Type& inner_l, const Type& inner_r,
                            ast::ComparisonOp op, SrcSpan loc, Make make) {
  // Recursion happens here: a set of sets against a scalar passes through this helper twice, and
  // the evidence nests to the same depth around the innermost scalar case.
  auto inner = resolve_inner(inner_l, inner_r, op, loc);
  if (!inner.ok()) return err(std::move(inner).error());
  return std::pair{plain_result(l, r), ComparisonDict(make(std::move(inner).value()))};
}

// The spec of an array type with its element replaced.
template <class Spec>
Spec with_element(const Spec& spec, Type element) {
  return Spec{spec.shape, unlocated(std::move(element))};
}

// Two tensors, or two jagged arrays: elements compared position by
// position; both sides are rebuilt around the element level's sides and
// the evidence holds the join of the two rebuilt specs.
template <class Payload>
ComparisonResolution array_vs_array(const Type& l, const Type& r, ast::ComparisonOp op, SrcSpan loc) {
  // Both operands must already be of the Payload variant; the calls in resolve_comparison test
  // that first.
  const auto& sl = l.as<Payload>().spec;
  const auto& sr = r.as<Payload>().spec;
  auto inner = resolve_comparison_framed(sl.element.inner, sr.element.inner, op, loc);
  if (!inner.ok()) return err(std::move(inner).error());
  auto [inner_type, inner_dict] = std::move(inner).value();
  const auto* sides = inner_type.template dyn<ty::Comparison>();
  if (!sides) throw InternalError("comparison resolution answered with a type that is not a Comparison");
  // Takes the sides of the nested comparison, not the original elements. For two scalar elements
  // both sides are their join, so both arrays end up with the same element type while each keeps
  // its own shape.
  auto spec_l = with_element(sl, sides->lhs.inner);
  auto spec_r = with_element(sr, sides->rhs.inner);
  // The payloads copy the specs, so new_l and new_r have to be built before the join below moves
  // spec_l and spec_r away.
  Type new_l = Type::make(Payload{spec_l});
  Type new_r = Type::make(Payload{spec_r});
  std::optional<TensorLikeSpec> joined;
  if constexpr (std::is_same_v<Payload, ty::Tensor>) {
    if (auto j = join_tensor_specs(std::move(spec_l), std::move(spec_r))) joined = TensorLikeSpec::tensor(std::move(*j));
  } else {
    if (auto j = join_jagged_specs(std::move(spec_l), std::move(spec_r))) joined = TensorLikeSpec::jagged(std::move(*j));
  }
  // Shapes of different lengths, or known lengths that differ: no instance,
  // as for the arithmetic operators.
  if (!joined) return err(no_instance(l, r, op, loc));
  return std::pair{comparison(unlocated(std::move(new_l)), unlocated(std::move(new_r))),
                   ComparisonDict(cd::TensorLikeVsTensorLike{std::move(*joined), EvidenceBox<ComparisonDict>(std::move(inner_dict))})};
}

template <class DictCase>
ComparisonResolution dict_vs_scalar(const Type& l, const Type& r, const LType& key, const LType& value,
                                    const Type& inner_l, const Type& inner_r, ast::ComparisonOp op, SrcSpan loc) {
  // The value types to compare come separately from the key and value stored in the evidence, so
  // the same helper serves a dictionary on either side and a pair of dictionaries.
  return lifted(l, r, inner_l, inner_r, op, loc,
                [&](EvidenceBox<ComparisonDict> inner) { return DictCase{key, value, std::move(inner)}; });
}

}  // namespace

// The cases are tried in order: equal labels, two scalars, one scalar against a container, two
// arrays, two total dictionaries, and last the ElementOf retry. Each return ends the search, so
// moving a case can change which evidence is chosen.
ComparisonResolution resolve_comparison(const Type& lhs, const Type& rhs, ast::ComparisonOp op, SrcSpan loc) {
  // Two leaves (the common case, two numbers) neither nest nor normalise.
  std::optional<TypeDepthGuard> guard;
  // Kept in a variable of the whole function, so the guard is still held during the nested
  // resolutions further down.
  if (may_nest(lhs, rhs)) guard.emplace(lhs, rhs);
  // From here on the normalised types are used, also in the errors made here. The CheckComparison
  // frames show the operands as received.
  const Type L = normalize_operand(lhs);
  const Type R = normalize_operand(rhs);

  const auto* label_l = L.dyn<ty::CategoryLabel>();
  const auto* label_r = R.dyn<ty::CategoryLabel>();
  // Labels with different names are not rejected at this point; they go on to the cases below.
  if (label_l && label_r && label_l->name.inner == label_r->name.inner) {
    // Yields nothing for an operator that labels do not support, which becomes an error. The
    // evidence stores the converted operator, not op.
    auto eq = equality_op(op);
    if (!eq) {
      return err(typing_error(TypeError(ConversionError{conv::UnsupportedComparisonOperatorOnCategoryLabel{op}})));
    }
    return std::pair{plain_result(L, R), ComparisonDict(cd::CategoryLabel{*eq, label_l->name.inner})};
  }

  const bool scalar_l = scalar_like(L);
  const bool scalar_r = scalar_like(R);
  if (scalar_l && scalar_r) {
    auto j = join(L, R);
    if (!j) return err(typing_error(te::IncompatibleTypes{L, R, loc}));
    // Both sides of the result are the join, not L and R, unlike the lifted cases, which keep
    // their operands.
    return std::pair{comparison(unlocated(*j), unlocated(*j)), ComparisonDict(cd::Scalar{*j})};
  }

  // The container is on the left here. If no container kind matches, control falls through to the
  // ElementOf retry at the end.
  if (scalar_r) {
    if (const auto* s = L.dyn<ty::Set>()) {
      return lifted(L, R, s->element.inner, R, op, loc, [](EvidenceBox<ComparisonDict> in) { return cd::SetVsScalar{std::move(in)}; });
    }
    if (auto spec = TensorLikeSpec::of(L)) {
      // Capturing spec by reference is fine because lifted calls the lambda before it returns,
      // while spec is still in scope.
      return lifted(L, R, spec->element().inner, R, op, loc,
                    [&](EvidenceBox<ComparisonDict> in) { return cd::TensorLikeVsScalar{*spec, std::move(in)}; });
    }
    if (const auto* d = L.dyn<ty::TotalDict>()) {
      return dict_vs_scalar<cd::TotalDictVsScalar>(L, R, d->key, d->value, d->value.inner, R, op, loc);
    }
    if (const auto* d = L.dyn<ty::PartialDict>()) {
      return dict_vs_scalar<cd::PartialDictVsScalar>(L, R, d->key, d->value, d->value.inner, R, op, loc);
    }
  }
  // Mirror image of the block above. The scalar stays on the left in the nested call, since < and
  // > depend on the operand order.
  if (scalar_l) {
    if (const auto* s = R.dyn<ty::Set>()) {
      return lifted(L, R, L, s->element.inner, op, loc, [](EvidenceBox<ComparisonDict> in) { return cd::ScalarVsSet{std::move(in)}; });
    }
    if (auto spec = TensorLikeSpec::of(R)) {
      return lifted(L, R, L, spec->element().inner, op, loc,
                    [&](EvidenceBox<ComparisonDict> in) { return cd::ScalarVsTensorLike{*spec, std::move(in)}; });
    }
    if (const auto* d = R.dyn<ty::TotalDict>()) {
      return dict_vs_scalar<cd::ScalarVsTotalDict>(L, R, d->key, d->value, L, d->value.inner, op, loc);
    }
    if (const auto* d = R.dyn<ty::PartialDict>()) {
      return dict_vs_scalar<cd::ScalarVsPartialDict>(L, R, d->key, d->value, L, d->value.inner, op, loc);
    }
  }
  if (L.is<ty::Tensor>() && R.is<ty::Tensor>()) return array_vs_array<ty::Tensor>(L, R, op, loc);
  if (L.is<ty::Jagged>() && R.is<ty::Jagged>()) return array_vs_array<ty::Jagged>(L, R, op, loc);
  if (const auto* dl = L.dyn<ty::TotalDict>()) {
    if (const auto* dr = R.dyn<ty::TotalDict>()) {
      // The keys must be equivalent; a mere common supertype is not enough. The check comes before
      // the values are compared, so a key mismatch is what gets reported when both differ.
      if (!equivalent(dl->key.inner, dr->key.inner)) {
        return err(typing_error(te::BinaryInstanceNotFound{operator_kind(op) + " (incompatible key types)", L, R, loc}));
      }
      // The two value types are compared with each other, and the evidence records the key and
      // value types of the left dictionary.
      return dict_vs_scalar<cd::TotalDictVsTotalDict>(L, R, dl->key, dl->value, dl->value.inner, dr->value.inner, op,
                                                      loc);
    }
  }

  // No case applies: an ElementOf operand is resolved to its element type
  // and the comparison tried once more.
  Type l2 = L;
  Type r2 = R;
  // Two separate statements on purpose: folded into one `||`, a change on the left would leave the
  // right operand unresolved.
  const bool changed_l = resolve_element_of(l2);
  const bool changed_r = resolve_element_of(r2);
  // Retries only when a side changed, so unchanged operands cannot recurse forever. Going through
  // the framed variant makes a failure show the resolved types as well.
  if (changed_l || changed_r) return resolve_comparison_framed(l2, r2, op, loc);
  return err(no_instance(L, R, op, loc));
}

ComparisonResolution resolve_comparison_framed(const Type& lhs, const Type& rhs, ast::ComparisonOp op, SrcSpan loc) {
  return with_frame(resolve_comparison(lhs, rhs, op, loc), frame::CheckComparison{lhs, rhs, op, loc});
}

Result<std::pair<Type, ComparisonStageDict>, TypingError> resolve_comparison_staged(const Type& lhs, const Type& rhs,
                                                                                    ast::ComparisonOp op,
                                                                                    SrcSpan loc) {
  // Staging is decided on the types as received, before resolve_comparison normalises its own
  // copies.
  const bool dynamic_l = is_dynamic(lhs);
  const bool dynamic_r = is_dynamic(rhs);
  // Adds the outer frame for both kinds of failure. A resolution error already carries one from
  // resolve_comparison_framed, a lowering error does not.
  auto fail = [&](TypingError e) {
    e.push(frame::CheckComparison{lhs, rhs, op, loc});
    return err(std::move(e));
  };
  auto resolved = resolve_comparison_framed(lhs, rhs, op, loc);
  if (!resolved.ok()) return fail(std::move(resolved).error());
  auto [type, dict] = std::move(resolved).value();
  // One dynamic operand is enough. Returning here also means that lowering, which can fail, is
  // tried for two static operands only.
  if (dynamic_l || dynamic_r) return std::pair{std::move(type), ComparisonStageDict::make_dynamic(std::move(dict))};
  auto lowered = lower_comparison_dict(dict);
  if (!lowered.ok()) return fail(std::move(lowered).error());
  // The resolved Comparison type is dropped in favour of Bool; only the lowered evidence goes on.
  return std::pair{ast::make_bool(), ComparisonStageDict::make_static(std::move(lowered).value())};
}

}  // namespace corvane::typing
