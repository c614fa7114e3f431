// The join of two types (least common supertype), the subtyping order built
// on it, and the folds of inference over lists of types.
#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/logical.h"
#include "corvane_typing/normalize.h"

namespace corvane::typing {

namespace ty = ast::ty;
using K = ast::TypeKind;

// Relies on ScalarKind being declared from the narrowest kind to the widest: natural with integer
// gives integer. Reordering the enumerators would change every scalar join, meet and comparison.
ScalarKind join_kinds(ScalarKind a, ScalarKind b) { return a < b ? b : a; }
ScalarKind meet_kinds(ScalarKind a, ScalarKind b) { return a < b ? a : b; }
// Dynamic absorbs Static, which makes Static the lower stage: a static scalar is a subtype of a
// dynamic one of the same kind, not the reverse.
Stage join_stages(Stage a, Stage b) {
  return (a == Stage::Dynamic || b == Stage::Dynamic) ? Stage::Dynamic : Stage::Static;
}
Stage meet_stages(Stage a, Stage b) {
  return (a == Stage::Static || b == Stage::Static) ? Stage::Static : Stage::Dynamic;
}

// The result carries no span, since it comes from two places. The names of a are copied first, so
// neither input changes.
ast::Located<ast::Variants> union_variants(const ast::Located<ast::Variants>& a, const ast::Located<ast::Variants>& b) {
  ast::Variants out = a.inner;
  for (Symbol s : b.inner) out.insert(s);
  return ast::Located<ast::Variants>(std::move(out));
}

ast::Located<ast::Variants> intersect_variants(const ast::Located<ast::Variants>& a,
                                               const ast::Located<ast::Variants>& b) {
  // May end up empty when no name is shared; that is still returned as a set of names, not as a
  // failure.
  ast::Variants out;
  for (Symbol s : a.inner) {
    if (b.inner.contains(s)) out.insert(s);
  }
  return ast::Located<ast::Variants>(std::move(out));
}

// Joins the inner types only; the spans of both sides are dropped from the result.
std::optional<LType> join_types(LType a, LType b) {
  auto j = join(std::move(a.inner), std::move(b.inner));
  if (!j) return std::nullopt;
  return LType(std::move(*j));
}

std::optional<std::vector<LType>> join_components(std::vector<LType> a, std::vector<LType> b) {
  // Tuples of different lengths have no join, and neither do those with even one pair of
  // components that cannot be joined.
  if (a.size() != b.size()) return std::nullopt;
  std::vector<LType> out;
  out.reserve(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto c = join_types(std::move(a[i]), std::move(b[i]));
    if (!c) return std::nullopt;
    out.push_back(std::move(*c));
  }
  return out;
}

namespace {
// One body for tensors and jagged arrays, whose specs both consist of a shape and an element type.
template <class Spec>
std::optional<Spec> join_specs(Spec a, Spec b) {
  // Shapes first: when they have no join the elements are not joined.
  auto shape = join_shapes(std::move(a.shape), std::move(b.shape));
  if (!shape) return std::nullopt;
  auto element = join_types(std::move(a.element), std::move(b.element));
  if (!element) return std::nullopt;
  return Spec{std::move(*shape), std::move(*element)};
}

// A bound that is a name or a literal with a recorded natural (or binary) type.
bool plain_natural_bound(const ty::RangeNat& r) {
  const ast::Expr& bound = r.upper_bound.inner;
  if (!bound.is<ast::node::FVar>() && !bound.is<ast::node::Literal>()) return false;
  // A bound whose extension is still LaTeXMetadata is turned away before natural_bound is asked.
  // Answering false is harmless: partial_cmp then takes its general path.
  if (ast::holds_alternative<ast::LaTeXMetadata>(ast::node_extension(bound))) return false;
  return natural_bound(r);
}

std::optional<Type> join_scalar_range(const ty::Scalar& s, const ty::RangeNat& r) {
  if (!natural_bound(r)) return std::nullopt;
  // The range counts as a static natural, so the scalar's stage stands and its kind is raised to
  // natural at least: a dynamic integer stays as it is, while a static binary becomes a static
  // natural.
  return scalar(s.mode, join_kinds(s.kind, ScalarKind::Natural));
}

std::optional<Type> join_set_range(const ty::Set& s, const ty::RangeNat& r) {
  // The range is taken as a set whose elements have the type of its upper bound, so a set of
  // integers and a range up to a natural n join to a set of integers.
  auto j = join(s.element.inner, type_of(r.upper_bound));
  if (!j) return std::nullopt;
  return set_of(LType(std::move(*j)));
}

std::optional<Type> join_element_ofs(const ty::ElementOf& a, const ty::ElementOf& b) {
  const Type& t1 = type_of(a.set);
  const Type& t2 = type_of(b.set);
  auto j = join(t1, t2);
  if (!j) return std::nullopt;
  // The join is written as an expression: an element of S and an element of T become an element of
  // S | T. That needs evidence for the operator, and its resolution must give a set. A resolver
  // error only means there is no join, so it is dropped and an empty span is enough.
  auto resolved = binary_logical_instance(t1, t2, ast::BinaryLogicalOp::Or, SrcSpan());
  if (!resolved.ok() || !resolved.value().first.is<ty::Set>()) return std::nullopt;
  // The new node records the joined type j, not the type the resolver answered with, which is used
  // only for the test above.
  Expr set = overloaded_binary_logical(ast::BinaryLogicalOp::Or, a.set, b.set, std::move(*j),
                                       make_evidence(resolved.value().second));
  return element_of(LExpr(std::move(set)));
}

// PartialDict or TotalDict: keys met, values joined, key first.
std::optional<std::pair<LType, LType>> join_dict_parts(const LType& k1, const LType& v1, const LType& k2,
                                                       const LType& v2) {
  // A key must be acceptable to both dictionaries before it can be used on their join, hence the
  // meet: natural to natural with integer to integer gives natural to integer.
  auto key = meet_types(k1, k2);
  if (!key) return std::nullopt;
  auto value = join_types(v1, v2);
  if (!value) return std::nullopt;
  return std::pair{std::move(*key), std::move(*value)};
}

// Expects operands that join has already normalised. The rules are tried in order and the first
// match decides, so moving one can change results. Nested parts go back through join, which
// normalises them in turn.
std::optional<Type> join_normal(const Type& A, const Type& B) {
  const K ka = A.kind();
  const K kb = B.kind();

  // The element-of rules come first, before Bottom.
  if (ka == K::ElementOf && kb == K::ElementOf) return join_element_ofs(A.as<ty::ElementOf>(), B.as<ty::ElementOf>());
  // The element-of is replaced by the element type of its set and the join starts over. Since this
  // precedes the Bottom rule, an element of S joined with Bottom gives the element type of S, not
  // the element-of type.
  if (ka == K::ElementOf) return join(element_type_of_set(A.as<ty::ElementOf>().set), B);
  if (kb == K::ElementOf) return join(element_type_of_set(B.as<ty::ElementOf>().set), A);

  if (ka == K::Bottom) return B;
  if (kb == K::Bottom) return A;

  // Leaves and Slice, by the right operand.
  switch (kb) {
    case K::Bool:
      if (ka == K::Bool) return A;
      if (ka == K::Slice) return std::nullopt;
      // Not refused yet, because A may be the literal type with no names, for which the rule below
      // returns B. Any other A matches nothing further down and ends at the last return.
      break;
    case K::String:
      if (ka == K::String) return A;
      if (ka == K::CategoryLabel || ka == K::Slice) return std::nullopt;
      break;
    case K::Slice:
      if (ka == K::Slice) return A;
      // Slice joins only with Slice once Bottom and element-of are dealt with; refusing it here
      // keeps the empty-literal rule below from accepting it.
      return std::nullopt;
    default:
      if (ka == K::Slice) return std::nullopt;
      if (kb == K::CategoryLabel) {
        if (ka == K::CategoryLabel) {
          // Labels are compared by name without their spans, and two different labels have no
          // common supertype, not even String.
          if (A.as<ty::CategoryLabel>().name.inner == B.as<ty::CategoryLabel>().name.inner) return A;
          return std::nullopt;
        }
        if (ka == K::String) return std::nullopt;
      }
      break;
  }

  // The literal type with no names is neutral.
  if (empty_literal(A)) return B;
  if (empty_literal(B)) return A;

  if ((ka == K::String && kb == K::LiteralString) || (ka == K::LiteralString && kb == K::String)) {
    return ast::make_string();
  }
  // Stays a literal type with the names of both sides: "a" with "b" gives the type of "a" or "b",
  // and only a plain String operand widens the result to String.
  if (ka == K::LiteralString && kb == K::LiteralString) {
    return Type::make(
        ty::LiteralString{union_variants(A.as<ty::LiteralString>().variants, B.as<ty::LiteralString>().variants)});
  }
  if (ka == K::Scalar && kb == K::Scalar) {
    const auto& a = A.as<ty::Scalar>();
    const auto& b = B.as<ty::Scalar>();
    // Stage and kind are joined independently, so the result can differ from both operands: static
    // integer with dynamic natural gives dynamic integer.
    return scalar(join_stages(a.mode, b.mode), join_kinds(a.kind, b.kind));
  }
  if (ka == K::RangeNat && kb == K::Scalar) return join_scalar_range(B.as<ty::Scalar>(), A.as<ty::RangeNat>());
  if (ka == K::Scalar && kb == K::RangeNat) return join_scalar_range(A.as<ty::Scalar>(), B.as<ty::RangeNat>());
  if (ka == K::Tensor && kb == K::Tensor) {
    auto spec = join_specs(A.as<ty::Tensor>().spec, B.as<ty::Tensor>().spec);
    if (!spec) return std::nullopt;
    return Type::make(ty::Tensor{std::move(*spec)});
  }
  if (ka == K::Jagged && kb == K::Jagged) {
    auto spec = join_specs(A.as<ty::Jagged>().spec, B.as<ty::Jagged>().spec);
    if (!spec) return std::nullopt;
    return Type::make(ty::Jagged{std::move(*spec)});
  }
  if (ka == K::Tuple && kb == K::Tuple) {
    auto c = join_components(A.as<ty::Tuple>().components, B.as<ty::Tuple>().components);
    if (!c) return std::nullopt;
    return tuple_of(std::move(*c));
  }
  if (ka == K::Set && kb == K::Set) {
    auto e = join_boxed(A.as<ty::Set>().element, B.as<ty::Set>().element);
    if (!e) return std::nullopt;
    return set_of(std::move(*e));
  }
  if (ka == K::Set && kb == K::RangeNat) return join_set_range(A.as<ty::Set>(), B.as<ty::RangeNat>());
  if (ka == K::RangeNat && kb == K::Set) return join_set_range(B.as<ty::Set>(), A.as<ty::RangeNat>());
  if (ka == K::Arrow && kb == K::Arrow) {
    const auto& a = A.as<ty::Arrow>();
    const auto& b = B.as<ty::Arrow>();
    // An arrow survives domains without a meet: it accepts nothing then.
    auto domain = meet_types(a.domain, b.domain);
    LType d = domain ? std::move(*domain) : LType(ast::make_bottom());
    auto codomain = join_boxed(a.codomain, b.codomain);
    // Unlike the domain, a codomain without a join leaves the arrows without one.
    if (!codomain) return std::nullopt;
    return arrow(std::move(d), std::move(*codomain));
  }
  if (ka == K::Comparison && kb == K::Comparison) {
    const auto& a = A.as<ty::Comparison>();
    const auto& b = B.as<ty::Comparison>();
    auto lhs = join_boxed(a.lhs, b.lhs);
    if (!lhs) return std::nullopt;
    auto rhs = join_boxed(a.rhs, b.rhs);
    if (!rhs) return std::nullopt;
    return comparison(std::move(*lhs), std::move(*rhs));
  }
  if (ka == K::RangeNat && kb == K::RangeNat) {
    const LExpr& u = A.as<ty::RangeNat>().upper_bound;
    const LExpr& v = B.as<ty::RangeNat>().upper_bound;
    // The larger bound is built as a Max expression over the two bounds, whose values need not be
    // known: ranges up to n and up to m give a range up to max(n, m).
    Expr bound =
        overloaded_binary_numeric(ast::BinaryNumericOp::Max, u, v, type_of(u), binary_numeric_scalar_evidence());
    return range_nat(LExpr(std::move(bound)));
  }
  // Dictionaries join their parts, a partial one's first when the kinds
  // differ; the result is total only when both are.
  if (auto da = dict_view(A), db = dict_view(B); da && db) {
    // True only for a total A with a partial B; two dictionaries of the same kind keep their
    // order.
    bool swap = da->total && !db->total;
    const DictView& first = swap ? *db : *da;
    const DictView& second = swap ? *da : *db;
    auto parts = join_dict_parts(*first.key, *first.value, *second.key, *second.value);
    if (!parts) return std::nullopt;
    if (da->total && db->total) return total_dict(std::move(parts->first), std::move(parts->second));
    return partial_dict(std::move(parts->first), std::move(parts->second));
  }
  // Pairs that no rule covers, such as a tensor with a scalar, have no common supertype.
  return std::nullopt;
}

}  // namespace

std::optional<TensorSpec> join_tensor_specs(TensorSpec a, TensorSpec b) {
  return join_specs(std::move(a), std::move(b));
}
std::optional<JaggedSpec> join_jagged_specs(JaggedSpec a, JaggedSpec b) {
  return join_specs(std::move(a), std::move(b));
}

std::optional<Type> join(Type a, Type b) {
  // Built while a and b still hold their types, before normalize takes them, and kept until the
  // return so that it spans the recursion through join_normal.
  TypeDepthGuard guard(a, b);
  Type A = normalize(std::move(a), kLatticePasses);
  Type B = normalize(std::move(b), kLatticePasses);
  return join_normal(A, B);
}

// Less means that a is a subtype of b. An empty result means that neither is below the other,
// whether or not they have a join.
std::optional<Ordering> partial_cmp(const Type& a, const Type& b) {
  // Two scalars, the question of nearly every subscript and operator: the
  // steps below reduce to comparing their join with each, part by part.
  if (const auto *sa = a.dyn<ty::Scalar>(), *sb = b.dyn<ty::Scalar>(); sa && sb) {
    if (sa->mode == sb->mode && sa->kind == sb->kind) return Ordering::Equal;
    const Stage mode = join_stages(sa->mode, sb->mode);
    const ScalarKind kind = join_kinds(sa->kind, sb->kind);
    // Equality is already excluded, so at most one of these two tests holds. Static natural
    // against static integer joins to static integer, which is b, so the answer is Less.
    if (mode == sa->mode && kind == sa->kind) return Ordering::Greater;
    if (mode == sb->mode && kind == sb->kind) return Ordering::Less;
    // Static integer against dynamic natural ends here: their join, dynamic integer, is neither of
    // them.
    return std::nullopt;
  }
  // An axis of a declared length against a scalar of kind natural or wider,
  // the question of every subscript's axis check: their join is the scalar
  // (a range up to 2 is binary, under it too) and the range is not
  // equivalent to it. Only for a bound that is a name or a literal typed as
  // a natural, whose type is too shallow for the depth guard to refuse.
  if (const auto* ra = a.dyn<ty::RangeNat>()) {
    const auto* sb = b.dyn<ty::Scalar>();
    // The scalar's stage is not tested because the join keeps it. A bound that fails the test
    // falls through to the general steps, as does a scalar on the left with a range on the right.
    if (sb && sb->kind >= ScalarKind::Natural && plain_natural_bound(*ra)) return Ordering::Less;
  }
  TypeDepthGuard guard(a, b);
  // Has to come before the join: for equivalent types the join would match a as well, and the
  // answer would be Greater.
  if (equivalent(a, b)) return Ordering::Equal;
  auto j = join(a, b);
  if (!j) return std::nullopt;
  // The join is a supertype of both, so being equivalent to one operand makes that operand the
  // larger.
  if (equivalent(*j, a)) return Ordering::Greater;
  if (equivalent(*j, b)) return Ordering::Less;
  return std::nullopt;
}

bool is_subtype(const Type& a, const Type& b) {
  auto c = partial_cmp(a, b);
  // Types that cannot be compared give false, so a false answer does not mean that b is a subtype
  // of a.
  return c && (*c == Ordering::Less || *c == Ordering::Equal);
}

std::optional<Type> join_all(Type start, std::vector<Type> seq) {
  Type acc = std::move(start);
  // Folds from the last element to the first with the accumulator on the left: start s with [x, y]
  // gives join(join(s, y), x). The order matters for joins that build expressions, such as the Max
  // of two ranges. An empty list returns start, and the first pair without a join ends the fold.
  for (auto it = seq.rbegin(); it != seq.rend(); ++it) {
    auto j = join(std::move(acc), std::move(*it));
    if (!j) return std::nullopt;
    acc = std::move(*j);
  }
  return acc;
}

std::optional<std::pair<Type, Type>> join_all_pairs(std::pair<Type, Type> start,
                                                    std::vector<std::pair<Type, Type>> seq) {
  auto acc = std::move(start);
  for (auto it = seq.rbegin(); it != seq.rend(); ++it) {
    // Both halves are joined, and the first halves are not met as dictionary keys are in
    // join_dict_parts. The halves do not influence each other, but one failure in either leaves
    // the whole list without a result.
    auto k = join(std::move(acc.first), std::move(it->first));
    if (!k) return std::nullopt;
    acc.first = std::move(*k);
    auto v = join(std::move(acc.second), std::move(it->second));
    if (!v) return std::nullopt;
    acc.second = std::move(*v);
  }
  return acc;
}

}  // namespace corvane::typing
