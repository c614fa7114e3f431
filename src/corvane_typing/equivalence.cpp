// Type equivalence, the stage of a type, and the shape and dimension
// operations shared by join and meet.
#include <algorithm>

#include "corvane_ast/structural.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/literal_natural.h"
#include "corvane_typing/normalize.h"
#include "corvane_typing/set_conversion.h"

namespace corvane::typing {

namespace node = ast::node;
namespace ty = ast::ty;
using K = ast::TypeKind;

namespace {

// Order does not matter. Containment is tested one way, which is enough once the sizes agree and
// no variant repeats: {x, y} equals {y, x}, while {x} and {x, y} already differ in size.
bool literal_sets_equal(const ast::Variants& a, const ast::Variants& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(), [&](Symbol s) { return b.contains(s); });
}

// The bound of a RangeNat equals the operand of ElementOf[set(x)].
bool range_matches_element_of(const ty::RangeNat& r, const ty::ElementOf& e) {
  // An ElementOf over anything but a set conversion gives false, and the comparison is purely
  // structural: the types of the two expressions are not consulted.
  const auto* to_set = e.set.inner.dyn<node::ToSet>();
  return to_set && ast::structural_eq(r.upper_bound.inner, to_set->operand.inner);
}

// Axes are appended outermost first, and the element pointer ends at the first type that is not
// the same kind of array. A tensor of shape [3] whose element is a tensor of shape [4, 5] yields
// [3, 4, 5]. A jagged array inside a tensor is left as the element. The pointer refers into the
// given spec, which must outlive it.
template <class Spec, class Payload>
void flatten(const Spec& spec, Shape& shape, const Type*& element) {
  shape.insert(shape.end(), spec.shape.begin(), spec.shape.end());
  element = &spec.element.inner;
  while (const auto* inner = element->template dyn<Payload>()) {
    shape.insert(shape.end(), inner->spec.shape.begin(), inner->spec.shape.end());
    element = &inner->spec.element.inner;
  }
}

// Flattening first makes a nested array equal to its flat spelling, so [3] of [4] matches [3, 4].
// The shapes are compared before the elements, so a difference in rank ends the test early.
template <class Spec, class Payload>
bool specs_equivalent(const Spec& a, const Spec& b) {
  Shape sa, sb;
  const Type* ea = nullptr;
  const Type* eb = nullptr;
  flatten<Spec, Payload>(a, sa, ea);
  flatten<Spec, Payload>(b, sb, eb);
  return shapes_equal(sa, sb) && equivalent(*ea, *eb);
}

// Both arguments must already be normalised, as equivalent() does before calling. Components go
// back through equivalent() and not through this function, so each level is normalised and counted
// by the depth guard in turn. The cross-kind rules come first, since the kind check further down
// would reject those pairs.
bool normal_forms_equivalent(const Type& A, const Type& B) {
  const K ka = A.kind();
  const K kb = B.kind();
  switch (ka) {
    case K::Bool:
    case K::String:
    case K::Slice:
      return kb == ka;
    default:
      break;
  }
  if (ka == K::LiteralString && kb == K::LiteralString) {
    return literal_sets_equal(A.as<ty::LiteralString>().variants.inner, B.as<ty::LiteralString>().variants.inner);
  }
  // A literal string type with no variants has no values, so it counts as Bottom. The branch below
  // repeats the rule with the sides exchanged.
  if (ka == K::LiteralString && kb == K::Bottom) return empty_literal(A);
  if (ka == K::Bottom) {
    if (kb == K::LiteralString) return empty_literal(B);
    if (kb == K::Bottom) return true;
    if (kb == K::TotalDict) {
      const auto& d = B.as<ty::TotalDict>();
      // A total dictionary needs a value for each key, so with a key type that has members and a
      // value type of Bottom it has no values either. If the key is Bottom as well, the empty
      // dictionary exists and the type is not Bottom. PartialDict gets no such rule, because it
      // may leave keys out.
      return !equivalent(d.key.inner, ast::make_bottom()) && equivalent(d.value.inner, ast::make_bottom());
    }
    return false;
  }
  if (ka == K::TotalDict && kb == K::Bottom) {
    const auto& d = A.as<ty::TotalDict>();
    return !equivalent(d.key.inner, ast::make_bottom()) && equivalent(d.value.inner, ast::make_bottom());
  }
  // A range up to x and the elements of set(x) are the same type. The set conversion is tested in
  // the condition, so other ElementOf types fall through to the kind check and come out unequal.
  if (ka == K::RangeNat && kb == K::ElementOf && B.as<ty::ElementOf>().set.inner.is<node::ToSet>()) {
    return range_matches_element_of(A.as<ty::RangeNat>(), B.as<ty::ElementOf>());
  }
  if (ka == K::ElementOf && kb == K::RangeNat && A.as<ty::ElementOf>().set.inner.is<node::ToSet>()) {
    return range_matches_element_of(B.as<ty::RangeNat>(), A.as<ty::ElementOf>());
  }
  // From here on both sides have the same kind, which makes the paired as<> calls in the switch
  // valid.
  if (ka != kb) return false;
  switch (ka) {
    case K::CategoryLabel:
      return A.as<ty::CategoryLabel>().name.inner == B.as<ty::CategoryLabel>().name.inner;
    case K::Scalar: {
      const auto& a = A.as<ty::Scalar>();
      const auto& b = B.as<ty::Scalar>();
      return a.mode == b.mode && a.kind == b.kind;
    }
    case K::Tensor:
      return array_specs_equivalent(A.as<ty::Tensor>().spec, B.as<ty::Tensor>().spec);
    case K::Jagged:
      return array_specs_equivalent(A.as<ty::Jagged>().spec, B.as<ty::Jagged>().spec);
    case K::Tuple: {
      const auto& a = A.as<ty::Tuple>().components;
      const auto& b = B.as<ty::Tuple>().components;
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!equivalent(a[i].inner, b[i].inner)) return false;
      }
      return true;
    }
    case K::Set:
      return equivalent(A.as<ty::Set>().element.inner, B.as<ty::Set>().element.inner);
    case K::Arrow: {
      const auto& a = A.as<ty::Arrow>();
      const auto& b = B.as<ty::Arrow>();
      return equivalent(a.domain.inner, b.domain.inner) && equivalent(a.codomain.inner, b.codomain.inner);
    }
    case K::Comparison: {
      const auto& a = A.as<ty::Comparison>();
      const auto& b = B.as<ty::Comparison>();
      return equivalent(a.lhs.inner, b.lhs.inner) && equivalent(a.rhs.inner, b.rhs.inner);
    }
    case K::PartialDict: {
      const auto& a = A.as<ty::PartialDict>();
      const auto& b = B.as<ty::PartialDict>();
      return equivalent(a.key.inner, b.key.inner) && equivalent(a.value.inner, b.value.inner);
    }
    case K::TotalDict: {
      const auto& a = A.as<ty::TotalDict>();
      const auto& b = B.as<ty::TotalDict>();
      return equivalent(a.key.inner, b.key.inner) && equivalent(a.value.inner, b.value.inner);
    }
    case K::RangeNat: {
      const LExpr& u = A.as<ty::RangeNat>().upper_bound;
      const LExpr& v = B.as<ty::RangeNat>().upper_bound;
      // Equal structure is not enough: the types of the bounds must be equivalent too. The mixed
      // range and ElementOf rule above asks for structure alone.
      return equivalent(type_of(u), type_of(v)) && ast::structural_eq(u.inner, v.inner);
    }
    case K::ElementOf: {
      // Both the type test and the structural test use the stripped sets, so a wrapper that the
      // helper removes does not make two types differ.
      const LExpr& s1 = strip_identity_to_set_ref(A.as<ty::ElementOf>().set);
      const LExpr& s2 = strip_identity_to_set_ref(B.as<ty::ElementOf>().set);
      return equivalent(type_of(s1), type_of(s2)) && ast::structural_eq(s1.inner, s2.inner);
    }
    // A kind without a case of its own ends here and is unequal even to itself, so a new kind
    // needs a case in this function.
    default:
      return false;
  }
}

}  // namespace

bool empty_literal(const Type& t) {
  const auto* l = t.dyn<ty::LiteralString>();
  return l && l->variants.inner.empty();
}

// The bound's recorded type decides, not its value: a scalar of kind Integer is refused even for a
// bound that happens to be positive. The stage of the scalar plays no part.
bool natural_bound(const ty::RangeNat& r) {
  const auto* s = type_of(r.upper_bound).dyn<ty::Scalar>();
  return s && (s->kind == ScalarKind::Binary || s->kind == ScalarKind::Natural);
}

bool equivalent(const Type& a, const Type& b) {
  // Two equal scalars normalise to one form: the common case of checking a
  // subscript or an operand needs no normal forms built.
  const auto* scalar_a = a.dyn<ty::Scalar>();
  const auto* scalar_b = b.dyn<ty::Scalar>();
  if (scalar_a && scalar_b && scalar_a->mode == scalar_b->mode && scalar_a->kind == scalar_b->kind) return true;
  // The guard has to stay alive through the comparison below, because that comparison calls back
  // into equivalent() and each nested call adds a level. The scalar shortcut returns before it, so
  // it costs no depth measurement.
  TypeDepthGuard guard(a, b);
  Type A = normalize(a, kStandardPasses);
  Type B = normalize(b, kStandardPasses);
  return normal_forms_equivalent(A, B);
}

// One dynamic scalar anywhere in the walked parts is enough, so the order in which the stack is
// emptied does not affect the answer. A tuple of a static integer and a set of dynamic reals is
// dynamic. The explicit stack keeps deep types from using up the call stack.
bool is_dynamic(const Type& root) {
  std::vector<const Type*> stack{&root};
  while (!stack.empty()) {
    const Type& t = *stack.back();
    stack.pop_back();
    switch (t.kind()) {
      case K::Scalar:
        if (t.as<ty::Scalar>().mode == Stage::Dynamic) return true;
        break;
      case K::Tensor:
        // Arrays are judged by their element type; the types of their axes are not visited.
        stack.push_back(&t.as<ty::Tensor>().spec.element.inner);
        break;
      case K::Jagged:
        stack.push_back(&t.as<ty::Jagged>().spec.element.inner);
        break;
      case K::Tuple:
        for (const LType& c : t.as<ty::Tuple>().components) stack.push_back(&c.inner);
        break;
      case K::Set:
        stack.push_back(&t.as<ty::Set>().element.inner);
        break;
      case K::Arrow:
        stack.push_back(&t.as<ty::Arrow>().domain.inner);
        stack.push_back(&t.as<ty::Arrow>().codomain.inner);
        break;
      case K::Comparison:
        stack.push_back(&t.as<ty::Comparison>().lhs.inner);
        stack.push_back(&t.as<ty::Comparison>().rhs.inner);
        break;
      case K::PartialDict:
        stack.push_back(&t.as<ty::PartialDict>().key.inner);
        stack.push_back(&t.as<ty::PartialDict>().value.inner);
        break;
      case K::TotalDict:
        stack.push_back(&t.as<ty::TotalDict>().key.inner);
        stack.push_back(&t.as<ty::TotalDict>().value.inner);
        break;
      case K::ElementOf:
        // ElementOf has no component type to follow, so the type of its set expression is examined
        // instead. RangeNat has no case, so the stage of its bound is ignored.
        stack.push_back(&type_of(t.as<ty::ElementOf>().set));
        break;
      default:
        break;
    }
  }
  return false;
}

// An inferred axis matches just another inferred axis. When two known axes are equivalent, the
// first one's spelling is kept.
std::optional<DimensionSpec> combine_strict(DimensionSpec a, DimensionSpec b) {
  if (a.is_inferred() && b.is_inferred()) return a;
  if (a.is_inferred() || b.is_inferred()) return std::nullopt;
  if (equivalent(a.type.inner, b.type.inner)) return a;
  return std::nullopt;
}

// An inferred axis gives way to the other side, so an inferred axis and a range of 4 combine to
// the range of 4. Two inferred axes stay inferred, and two known ones must be equivalent.
std::optional<DimensionSpec> combine_lenient(DimensionSpec a, DimensionSpec b) {
  if (a.is_inferred()) return b;
  if (b.is_inferred()) return a;
  if (equivalent(a.type.inner, b.type.inner)) return a;
  return std::nullopt;
}

namespace {
// The result is all or nothing: a difference in rank or one axis that does not combine gives
// nullopt. Two shapes of rank zero give an empty shape, which is a success and not nullopt.
template <class Combine>
std::optional<Shape> combine_shapes(Shape a, Shape b, Combine combine) {
  if (a.size() != b.size()) return std::nullopt;
  Shape out;
  out.reserve(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto d = combine(std::move(a[i]), std::move(b[i]));
    if (!d) return std::nullopt;
    out.push_back(std::move(*d));
  }
  return out;
}
}  // namespace

// Joining [inferred, 3] with [4, 3] gives [4, 3], whereas meet_shapes refuses the same pair at the
// first axis.
std::optional<Shape> join_shapes(Shape a, Shape b) {
  return combine_shapes(std::move(a), std::move(b), combine_lenient);
}
std::optional<Shape> meet_shapes(Shape a, Shape b) {
  return combine_shapes(std::move(a), std::move(b), combine_strict);
}

bool shapes_equal(const Shape& a, const Shape& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Once this test passes, both axes are inferred or both are known, so looking at one of them
    // is enough before the types are compared.
    if (a[i].is_inferred() != b[i].is_inferred()) return false;
    if (!a[i].is_inferred() && !equivalent(a[i].type.inner, b[i].type.inner)) return false;
  }
  return true;
}

bool array_specs_equivalent(const TensorSpec& a, const TensorSpec& b) {
  return specs_equivalent<TensorSpec, ty::Tensor>(a, b);
}
bool array_specs_equivalent(const JaggedSpec& a, const JaggedSpec& b) {
  return specs_equivalent<JaggedSpec, ty::Jagged>(a, b);
}

// A range with the literal bound 5 gives the length 5. The dimension is read as it stands, without
// normalising it, so a bound that is not a literal natural is refused even when it could be
// computed.
Result<std::uint64_t, ConversionError> dimension_length(const DimensionSpec& d) {
  if (d.is_inferred()) return err(ConversionError::could_not_convert("inferred dimension", "usize"));
  const auto* r = d.type.inner.dyn<ty::RangeNat>();
  if (!r)
    return err(ConversionError::could_not_convert("a non-range type", "an array dimension (a non-negative integer)"));
  // The reason for a failed conversion is dropped, and the error below describes the dimension
  // instead.
  if (auto n = literal_to_natural(r->upper_bound.inner); n.ok()) return n.value();
  return err(ConversionError::could_not_convert("a range whose upper bound is not a constant non-negative integer",
                                                "an array dimension (a non-negative integer)"));
}

}  // namespace corvane::typing
