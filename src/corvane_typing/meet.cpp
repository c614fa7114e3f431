// The meet of two types (greatest common subtype), the dual of the join:
// contravariant positions (arrow domains, dictionary keys) are joined, and
// covariant parts without a meet inside a surviving outer type become Bottom.
#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/logical.h"
#include "corvane_typing/normalize.h"

namespace corvane::typing {

namespace ty = ast::ty;
using K = ast::TypeKind;

std::optional<LType> meet_types(LType a, LType b) {
  auto m = meet(std::move(a.inner), std::move(b.inner));
  if (!m) return std::nullopt;
  return LType(std::move(*m));
}

std::optional<std::vector<LType>> meet_components(std::vector<LType> a, std::vector<LType> b) {
  // Lists of different lengths have no meet, but two empty lists give an empty list, which is
  // present.
  if (a.size() != b.size()) return std::nullopt;
  std::vector<LType> out;
  out.reserve(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto c = meet_types(std::move(a[i]), std::move(b[i]));
    if (!c) return std::nullopt;
    out.push_back(std::move(*c));
  }
  return out;
}

std::optional<TensorSpec> meet_tensor_specs(TensorSpec a, TensorSpec b) {
  auto shape = meet_shapes(std::move(a.shape), std::move(b.shape));
  if (!shape) return std::nullopt;
  // A missing element meet makes the whole tensor type absent, unlike a Jagged, whose element
  // becomes Bottom.
  auto element = meet_types(std::move(a.element), std::move(b.element));
  if (!element) return std::nullopt;
  return TensorSpec{std::move(*shape), std::move(*element)};
}

namespace {

LType bottom() { return LType(ast::make_bottom()); }

// For parts whose outer type survives without them: an absent meet turns into Bottom instead of
// spreading to the caller. The arguments are copied, so the operands stay intact.
LType meet_or_bottom(const LType& a, const LType& b) {
  auto m = meet_types(a, b);
  return m ? std::move(*m) : bottom();
}

// A set of the meet of two element types; a set of nothing when they have
// none (or it is empty).
Type set_of_meet(const Type& e1, const Type& e2) {
  auto m = meet(e1, e2);
  // The equivalence test also catches a meet that denotes nothing without being written as Bottom,
  // so both cases give the same set type.
  if (!m || equivalent(*m, ast::make_bottom())) return set_of(bottom());
  return set_of(LType(std::move(*m)));
}

std::optional<Type> meet_element_ofs(const ty::ElementOf& a, const ty::ElementOf& b) {
  const Type& t1 = type_of(a.set);
  const Type& t2 = type_of(b.set);
  auto j = join(t1, t2);
  if (!j) return std::nullopt;
  // The table is asked for its evidence and to confirm that both sides are sets whose elements
  // meet. Its result type is only checked, since the And node is built with the join from above. A
  // failure is dropped here, so an empty span is enough.
  auto resolved = binary_logical_instance(t1, t2, ast::BinaryLogicalOp::And, SrcSpan());
  if (!resolved.ok() || !resolved.value().first.is<ty::Set>()) return std::nullopt;
  Expr set = overloaded_binary_logical(ast::BinaryLogicalOp::And, a.set, b.set, std::move(*j),
                                       make_evidence(resolved.value().second));
  return element_of(LExpr(std::move(set)));
}

// An ElementOf survives against a type above its element type.
std::optional<Type> meet_element_of_with(const Type& element_of_type, const Type& other) {
  const Type& element = element_type_of_set(element_of_type.as<ty::ElementOf>().set);
  // The ElementOf is returned whole, keeping its set expression, rather than widened to its
  // element type. Only this direction is tested: an `other` properly below the element type gives
  // no meet.
  if (is_subtype(element, other)) return element_of_type;
  return std::nullopt;
}

// Dictionaries: keys joined, values met (Bottom when they have no meet).
std::optional<std::pair<LType, LType>> meet_dict_parts(const LType& k1, const LType& v1, const LType& k2,
                                                       const LType& v2) {
  auto key = join_types(k1, k2);
  // Without a common key type there is no dictionary type at all, whereas values that do not meet
  // still leave one with Bottom values.
  if (!key) return std::nullopt;
  return std::pair{std::move(*key), meet_or_bottom(v1, v2)};
}

std::optional<Type> meet_normal(const Type& A, const Type& B) {
  const K ka = A.kind();
  const K kb = B.kind();

  // ElementOf is settled first, so the cases below can take it that neither side is one.
  if (ka == K::ElementOf && kb == K::ElementOf) return meet_element_ofs(A.as<ty::ElementOf>(), B.as<ty::ElementOf>());
  if (ka == K::ElementOf) return meet_element_of_with(A, B);
  if (kb == K::ElementOf) return meet_element_of_with(B, A);

  if (ka == K::Bottom) return A;
  if (kb == K::Bottom) return B;

  // Settles the pairs whose answer depends on the kinds or a label name alone. A `break` means
  // undecided, not absent: String with LiteralString, for example, leaves here and is answered
  // further down.
  switch (kb) {
    case K::Bool:
      if (ka == K::Bool) return A;
      if (ka == K::Slice) return std::nullopt;
      break;
    case K::String:
      if (ka == K::String) return A;
      if (ka == K::CategoryLabel || ka == K::Slice) return std::nullopt;
      break;
    case K::Slice:
      if (ka == K::Slice) return A;
      return std::nullopt;
    default:
      if (ka == K::Slice) return std::nullopt;
      if (kb == K::CategoryLabel) {
        if (ka == K::CategoryLabel) {
          // Labels meet only under the same name, since one label type is not a narrower form of
          // another.
          if (A.as<ty::CategoryLabel>().name.inner == B.as<ty::CategoryLabel>().name.inner) return A;
          return std::nullopt;
        }
        if (ka == K::String) return std::nullopt;
      }
      break;
  }

  // The literal type with no names absorbs.
  if (empty_literal(A)) return A;
  if (empty_literal(B)) return B;

  if (ka == K::LiteralString && kb == K::String) return A;
  if (ka == K::String && kb == K::LiteralString) return B;
  if (ka == K::LiteralString && kb == K::LiteralString) {
    // Names {a, b} and {b, c} give {b}. Disjoint lists give the literal type of no names, which is
    // a present result and not an absent one.
    return Type::make(
        ty::LiteralString{intersect_variants(A.as<ty::LiteralString>().variants, B.as<ty::LiteralString>().variants)});
  }
  if (ka == K::Scalar && kb == K::Scalar) {
    const auto& a = A.as<ty::Scalar>();
    const auto& b = B.as<ty::Scalar>();
    // Stage and kind are met independently of each other, so two scalars always have a meet.
    return scalar(meet_stages(a.mode, b.mode), meet_kinds(a.kind, b.kind));
  }
  if (ka == K::RangeNat && kb == K::Scalar) {
    if (natural_bound(A.as<ty::RangeNat>())) return A;
    return std::nullopt;
  }
  if (ka == K::Scalar && kb == K::RangeNat) {
    if (natural_bound(B.as<ty::RangeNat>())) return B;
    return std::nullopt;
  }
  if (ka == K::Tensor && kb == K::Tensor) {
    auto spec = meet_tensor_specs(A.as<ty::Tensor>().spec, B.as<ty::Tensor>().spec);
    if (!spec) return std::nullopt;
    return Type::make(ty::Tensor{std::move(*spec)});
  }
  if (ka == K::Jagged && kb == K::Jagged) {
    const auto& a = A.as<ty::Jagged>().spec;
    const auto& b = B.as<ty::Jagged>().spec;
    auto shape = meet_shapes(a.shape, b.shape);
    if (!shape) return std::nullopt;
    // Only the shapes can make this absent. Equal shapes whose elements do not meet give a Jagged
    // of Bottom.
    return Type::make(ty::Jagged{ast::JaggedSpec{std::move(*shape), meet_or_bottom(a.element, b.element)}});
  }
  if (ka == K::Tuple && kb == K::Tuple) {
    auto c = meet_components(A.as<ty::Tuple>().components, B.as<ty::Tuple>().components);
    if (!c) return std::nullopt;
    return tuple_of(std::move(*c));
  }
  if (ka == K::Set && kb == K::Set) return set_of_meet(A.as<ty::Set>().element.inner, B.as<ty::Set>().element.inner);
  if (ka == K::Set && kb == K::RangeNat) {
    // Against a Set, a range counts as a set of its bound's type, so the result is a plain Set and
    // the bound itself is lost.
    return set_of_meet(A.as<ty::Set>().element.inner, type_of(B.as<ty::RangeNat>().upper_bound));
  }
  if (ka == K::RangeNat && kb == K::Set) {
    return set_of_meet(B.as<ty::Set>().element.inner, type_of(A.as<ty::RangeNat>().upper_bound));
  }
  if (ka == K::Arrow && kb == K::Arrow) {
    const auto& a = A.as<ty::Arrow>();
    const auto& b = B.as<ty::Arrow>();
    // A function belonging to both arrow types must accept the arguments of either, hence the
    // join. Domains without a join leave no arrow, while codomains without a meet become Bottom.
    auto domain = join_boxed(a.domain, b.domain);
    if (!domain) return std::nullopt;
    return arrow(std::move(*domain), meet_or_bottom(a.codomain, b.codomain));
  }
  if (ka == K::Comparison && kb == K::Comparison) {
    const auto& a = A.as<ty::Comparison>();
    const auto& b = B.as<ty::Comparison>();
    // Each side falls back to Bottom on its own, so two comparisons always have a meet.
    LType lhs = meet_or_bottom(a.lhs, b.lhs);
    LType rhs = meet_or_bottom(a.rhs, b.rhs);
    return comparison(std::move(lhs), std::move(rhs));
  }
  if (ka == K::RangeNat && kb == K::RangeNat) {
    const LExpr& u = A.as<ty::RangeNat>().upper_bound;
    const LExpr& v = B.as<ty::RangeNat>().upper_bound;
    // The smaller bound is built as an expression, not computed here: bounds 3 and 5 give the node
    // Min(3, 5). This also works for bounds that are not constants.
    Expr bound =
        overloaded_binary_numeric(ast::BinaryNumericOp::Min, u, v, type_of(u), binary_numeric_scalar_evidence());
    return range_nat(LExpr(std::move(bound)));
  }
  // Dictionaries meet their parts, a total one's first when the kinds
  // differ; the result is total when either is.
  if (auto da = dict_view(A), db = dict_view(B); da && db) {
    // True only when A is partial and B total. Two dictionaries of the same kind keep their order,
    // which matters because some combinations, such as equivalent axes in a shape meet, keep the
    // first operand's part.
    bool swap = !da->total && db->total;
    const DictView& first = swap ? *db : *da;
    const DictView& second = swap ? *da : *db;
    auto parts = meet_dict_parts(*first.key, *first.value, *second.key, *second.value);
    if (!parts) return std::nullopt;
    if (da->total || db->total) return total_dict(std::move(parts->first), std::move(parts->second));
    return partial_dict(std::move(parts->first), std::move(parts->second));
  }
  // Pairs of kinds with no rule above end here as absent, for example a Tuple against a Tensor.
  return std::nullopt;
}

}  // namespace

std::optional<Type> meet(Type a, Type b) {
  // Made before the operands are moved from, and alive until return, so it covers the nested meets
  // of their parts, which come back through this function. Normalising first lets `meet_normal`
  // choose its case by the outer kinds.
  TypeDepthGuard guard(a, b);
  Type A = normalize(std::move(a), kLatticePasses);
  Type B = normalize(std::move(b), kLatticePasses);
  return meet_normal(A, B);
}

}  // namespace corvane::typing
