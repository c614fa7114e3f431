// Constraint normalisation: every element-wise comparison as an explicit
// family.
#include "corvane_model/constraint_normalize.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/printer.h"
#include "corvane_typing/array_checks.h"
#include "corvane_typing/array_evidence.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/comparison_dict.h"
#include "corvane_typing/subscript_dict.h"
#include "corvane_typing/expected_scalar.h"
#include "corvane_typing/overload_comparison.h"
#include "corvane_typing/overload_subscript.h"
#include "support/internal_error.h"

namespace corvane::model {
namespace constraint_normalize_detail {

namespace n = ast::node;
using ast::LExpr;
using ast::LType;
using ast::Type;
using Kind = typing::StaticBinaryNumericDict::Kind;

// A comparison over a set, array or dictionary is rewritten as a family: a domain expression plus
// a lambda whose body compares single elements. The shape recorded with the constraint picks the
// rewrite, a binder supplies the pattern and its variables, and those variables subscript the
// sides that are collections. The result is typed and resolved again through the typing functions,
// so evidence fits the new nodes. For a matrix A, A <= 5 becomes A[i, j] <= 5 for every (i, j) in
// the indices of A.
[[noreturn]] void failed(std::string_view where, const std::string& why) {
  throw InternalError("internal error: constraint normalisation, " + std::string(where) + ": " + why);
}

// Unwraps a typing result. The input was already a typed constraint, so an error at this stage is
// internal and `where` names the step that failed.
template <class T>
T checked(Result<T, typing::TypingError> r, std::string_view where) {
  if (!r.ok()) failed(where, r.error().error.message());
  return std::move(r).value();
}

ast::Extension typed(Type t) { return ast::WithType{std::move(t), ast::LaTeXMetadata{}}; }
ast::Extension typed(Type t, ast::Evidence e) {
  return ast::WithTypeAndDictionary{std::move(t), std::move(e), ast::LaTeXMetadata{}};
}

// Names repeat after six, so position 6 is "i" again. That is harmless for binding, because
// variables are matched by offset and the name is only carried along.
Symbol index_name(std::size_t position) {
  static constexpr std::array<const char*, 6> kNames{"i", "j", "k", "l", "m", "n"};
  return Symbol::intern(kNames[position % kNames.size()]);
}

ast::Pattern bvar_pattern(std::uint64_t offset, Symbol name, const Type& t) {
  return ast::Pattern::bvar(offset, ast::Located<ast::IrrelevantName>(ast::IrrelevantName{name}), typed(t));
}

// The offset must equal the one given to the matching bvar_pattern, since that is what ties a use
// to its binder.
LExpr bvar(std::uint64_t offset, const Type& t) { return LExpr(ast::Expr::make(n::BVar{{0, offset}, typed(t)})); }

// The bound variables of a synthesised lambda: its pattern, and the
// variable nodes of its leaves in offset order.
struct Binder {
  ast::Pattern pattern;
  Type type;
  // The leaf at position k has offset k, so this list can serve directly as the subscript list.
  std::vector<LExpr> leaves;
};

// `op` at the sense's span over the two sides, typed and resolved as the
// checker would.
LExpr comparison_node(ast::Located<ast::ComparisonOp> op, LExpr lhs, LExpr rhs, std::string_view where) {
  // `lt` and `rt` point into the sides, so everything that needs them is computed before the sides
  // are moved into the comparison.
  const Type& lt = typing::type_of(lhs);
  const Type& rt = typing::type_of(rhs);
  auto resolved = typing::resolve_comparison_framed(lt, rt, op.inner, op.src_span);
  if (!resolved.ok()) failed(where, resolved.error().error.message());
  Type type = typing::comparison(LType(lt), LType(rt));
  ast::Evidence evidence = typing::make_evidence(typing::ComparisonStageDict{std::move(resolved).value().second});
  ast::Comparison c{op, std::move(lhs), std::move(rhs), typed(std::move(type), std::move(evidence))};
  return LExpr(ast::Expr::make(n::OverloadedComparison{std::move(c)}));
}

typing::ComparisonFunctionExpression family_body(Binder binder, LExpr comparison, std::string_view where) {
  // The arrow type reads the comparison's type and must be built before the comparison is moved
  // into the lambda.
  Type arrow = typing::arrow(LType(binder.type), LType(typing::type_of(comparison)));
  LExpr lam(ast::Expr::make(
      n::Lam{ast::LPattern(std::move(binder.pattern)), std::nullopt, std::move(comparison), typed(std::move(arrow))}));
  // The assembled lambda goes through the same conversions as a typed function from elsewhere, so
  // a badly typed synthesis stops here.
  auto function = checked(typing::FunctionExpression::from_typed(std::move(lam)), where);
  return checked(typing::ComparisonFunctionExpression::from_typed(std::move(function)), where);
}

// Set cases: lambda x: x op other (or other op x).
ComparisonFamily set_family(const typing::StaticBinaryNumericDict& shape, ast::Located<ast::ComparisonOp> op,
                            const LExpr& set, const LExpr& other, bool set_on_left) {
  const char* where = set_on_left ? "SetVsScalar" : "ScalarVsSet";
  auto domain = checked(typing::SetExpression::from_typed(set), std::string(where) + ", the set check");
  // The element takes its scalar kind from the recorded shape and is dynamic, as its value is not
  // fixed by the type.
  Type element = typing::scalar(ast::Stage::Dynamic, shape.scalar);
  Binder binder{bvar_pattern(0, Symbol::intern("x"), element), element, {bvar(0, element)}};
  // A copy, because the binder is moved into the lambda below while the comparison still needs the
  // variable.
  LExpr x = binder.leaves[0];
  // The variable stays on the side where the set stood, so the operator need not be flipped: 3 <=
  // S becomes 3 <= x.
  LExpr cmp = set_on_left ? comparison_node(op, x, other, where) : comparison_node(op, other, x, where);
  return ComparisonFamily{std::move(domain),
                          family_body(std::move(binder), std::move(cmp), std::string(where) + ", the final check")};
}

// One variable per axis: "i" for one axis, else a tuple named from the
// cycle; each typed by the axis's declared index type, natural when the
// length comes from the data.
Binder index_binder(const typing::TensorLikeSpec& spec) {
  const auto& shape = spec.shape();
  std::vector<Type> types;
  // The types are collected first because both the leaves and the pattern need them. A declared
  // axis keeps its own index type.
  for (const ast::DimensionSpec& d : shape) types.push_back(d.is_inferred() ? typing::static_natural() : d.type.inner);
  Binder b;
  for (std::size_t k = 0; k < types.size(); ++k) b.leaves.push_back(bvar(k, types[k]));
  // A single axis binds a plain variable, not a tuple of one. A matrix instead gets the pattern
  // (i, j) with offsets 0 and 1.
  if (types.size() == 1) {
    b.pattern = bvar_pattern(0, index_name(0), types[0]);
    b.type = types[0];
    return b;
  }
  std::vector<ast::LPattern> items;
  std::vector<LType> components;
  for (std::size_t k = 0; k < types.size(); ++k) {
    items.emplace_back(bvar_pattern(k, index_name(k), types[k]));
    components.emplace_back(types[k]);
  }
  b.type = typing::tuple_of(std::move(components));
  // The pattern is annotated with a copy of b.type, so the type has to be set first.
  b.pattern = ast::Pattern::tuple(std::move(items), typed(b.type));
  return b;
}

// The key pattern, depth first along the key type's tuples.
struct KeyPatternBuilder {
  std::vector<LExpr> leaves;

  // Tuples of keys nest only as deep as the user wrote them.
  ast::Pattern build(const Type& t) {
    if (const auto* tuple = t.dyn<ast::ty::Tuple>()) {
      std::vector<ast::LPattern> items;
      // Recursion from left to right fixes the numbering: a key of type ((A, B), C) gets the
      // pattern ((i, j), k) with offsets 0, 1 and 2.
      for (const LType& c : tuple->components) items.emplace_back(build(c.inner));
      return ast::Pattern::tuple(std::move(items), typed(t));
    }
    // The offset is the number of leaves so far, taken before this one is added. All nesting
    // levels share the list, so offsets stay unique across the whole pattern.
    std::uint64_t offset = leaves.size();
    leaves.push_back(bvar(offset, t));
    return bvar_pattern(offset, index_name(offset), t);
  }
};

LExpr subscript_with(LExpr base, std::vector<LExpr> indices, const Type& element, ast::Evidence evidence) {
  return LExpr(ast::Expr::make(n::Subscript{std::move(base), ast::Located<std::vector<LExpr>>(std::move(indices)),
                                            typed(element, std::move(evidence))}));
}

// An array subscripted by one variable per axis, resolved as the checker
// would resolve it.
LExpr subscript(LExpr base, std::vector<LExpr> indices, const Type& element, std::string_view where) {
  // Resolution reads both the base and the indices, so it runs before they are moved into the
  // node.
  auto resolved = typing::resolve_index_overload(typing::type_of(base), indices, ast::SrcSpan{});
  if (!resolved.ok()) failed(where, resolved.error().error.message());
  return subscript_with(std::move(base), std::move(indices), element,
                        typing::make_evidence(std::move(resolved).value().second));
}

// A dictionary subscripted by the key's leaves in order, flattened: the
// checker's resolution takes one key expression, not the leaves, so the
// evidence is the dictionary indexing itself.
LExpr key_subscript(LExpr base, std::vector<LExpr> leaves, const Type& element) {
  return subscript_with(std::move(base), std::move(leaves), element,
                        typing::make_evidence(typing::SubscriptDict::dict()));
}

// Which sides are subscripted; the other side, if there is one, is used unchanged in every
// comparison.
enum class Indexed { Left, Right, Both };

ComparisonFamily array_family(const typing::StaticBinaryNumericDict& shape, ast::Located<ast::ComparisonOp> op,
                              const LExpr& left, const LExpr& right, Indexed which, std::string_view where) {
  if (!shape.spec) failed(where, "an array comparison without its array's shape");
  // When both sides are arrays, the left one supplies the domain, and its indices are used on the
  // right as well.
  const LExpr& array = which == Indexed::Right ? right : left;
  auto indices = typing::typing_check_indices(typing::type_of(array), array, ast::SrcSpan{});
  if (!indices.ok()) failed("the array domain", indices.error().error.message());
  auto [set_type, dict] = std::move(indices).value();
  // The domain is a node for the indices of the array, with the set type and evidence just
  // obtained from the index check.
  LExpr domain_expr(ast::Expr::make(n::Indices{array, typed(std::move(set_type), typing::make_evidence(std::move(dict)))}));
  auto domain = checked(typing::SetExpression::from_typed(std::move(domain_expr)), "the array domain, the set check");
  Binder binder = index_binder(*shape.spec);
  Type element = typing::scalar(ast::Stage::Dynamic, shape.scalar);
  // The leaves are passed by copy, since both sides may need them and the binder is moved later.
  LExpr lhs = which == Indexed::Right ? left : subscript(left, binder.leaves, element, where);
  LExpr rhs = which == Indexed::Left ? right : subscript(right, binder.leaves, element, where);
  LExpr cmp = comparison_node(op, std::move(lhs), std::move(rhs), where);
  return ComparisonFamily{std::move(domain), family_body(std::move(binder), std::move(cmp), where)};
}

ComparisonFamily dict_family(const typing::StaticBinaryNumericDict& shape, ast::Located<ast::ComparisonOp> op,
                             const LExpr& left, const LExpr& right, Indexed which, std::string_view where) {
  if (!shape.key) failed(where, "a dictionary comparison without its key type");
  Type key = shape.key->inner;
  // A key type may be given as the elements of a set. It is replaced by that set's element type,
  // so that a tuple inside it becomes visible and gets one variable per component.
  if (const auto* of = key.dyn<ast::ty::ElementOf>()) {
    const Type& set_type = typing::type_of(of->set);
    const auto* set = set_type.dyn<ast::ty::Set>();
    if (!set) {
      throw InternalError("ElementOf[" + ast::display(of->set) + "] must wrap a set type, but got: " +
                          ast::display(set_type));
    }
    key = set->element.inner;
  }
  const LExpr& dict = which == Indexed::Right ? right : left;
  // The key set keeps the key type as recorded, not the unwrapped one used for the pattern.
  LExpr keys(ast::Expr::make(n::DictOp{ast::Located<ast::DictOpKind>(ast::DictOpKind::Keys), dict,
                                       typed(typing::set_of(LType(shape.key->inner)))}));
  auto domain = checked(typing::SetExpression::from_typed(std::move(keys)), "the dictionary domain, the set check");
  KeyPatternBuilder keys_pattern;
  // build() fills the leaves as it goes, so it has to finish before they are moved into the
  // binder.
  ast::Pattern pattern = keys_pattern.build(key);
  Binder binder{std::move(pattern), key, std::move(keys_pattern.leaves)};
  Type element = typing::scalar(ast::Stage::Dynamic, shape.scalar);
  LExpr lhs = which == Indexed::Right ? left : key_subscript(left, binder.leaves, element);
  LExpr rhs = which == Indexed::Left ? right : key_subscript(right, binder.leaves, element);
  LExpr cmp = comparison_node(op, std::move(lhs), std::move(rhs), where);
  return ComparisonFamily{std::move(domain), family_body(std::move(binder), std::move(cmp), where)};
}

NormalizedConstraint normalize_simple(const SimpleComparison& s) {
  const auto& shape = s.shape;
  // The operator keeps the sense's span, and each rewrite passes it on to the comparison it
  // builds.
  ast::Located<ast::ComparisonOp> op(comparison_op_of(s.sense.inner), s.sense.src_span);
  switch (shape.kind) {
    case Kind::Scalar:
      // Without an element to range over no family is needed; both sides are instead required to
      // be of float type.
      return {NormalizedSimple{s.sense, checked(typing::expect_float_type(s.left), "Scalar, the left float check"),
                               checked(typing::expect_float_type(s.right), "Scalar, the right float check")}};
    case Kind::SetVsScalar:
      return {set_family(shape, op, s.left, s.right, true)};
    case Kind::ScalarVsSet:
      // The set is passed first although it stood on the right; `false` restores the order inside
      // the comparison.
      return {set_family(shape, op, s.right, s.left, false)};
    case Kind::ScalarVsTensorLike:
      return {array_family(shape, op, s.left, s.right, Indexed::Right, "ScalarVsTensorLike, the final check")};
    case Kind::TensorLikeVsScalar:
      return {array_family(shape, op, s.left, s.right, Indexed::Left, "TensorLikeVsScalar, the final check")};
    case Kind::SameTensorLike:
      return {array_family(shape, op, s.left, s.right, Indexed::Both, "SameTensorLike, the final check")};
    case Kind::ScalarVsTotalDict:
    case Kind::ScalarVsPartialDict:
      // Total and partial dictionaries share one rewrite, as the domain is the dictionary's own
      // keys in both cases.
      return {dict_family(shape, op, s.left, s.right, Indexed::Right, "scalar against dictionary, the final check")};
    case Kind::TotalDictVsScalar:
    case Kind::PartialDictVsScalar:
      return {dict_family(shape, op, s.left, s.right, Indexed::Left, "dictionary against scalar, the final check")};
    case Kind::SameTotalDict:
      return {dict_family(shape, op, s.left, s.right, Indexed::Both, "two dictionaries, the final check")};
  }
  // Reached only when the kind holds none of the values listed above.
  throw InternalError("constraint shape out of range");
}

}  // namespace constraint_normalize_detail

NormalizedConstraint Constraint::normalize(const ConstraintBody& body) {
  // A family is already in the wanted form and is copied unchanged, so its domain and body are not
  // typed again.
  if (const auto* family = body.family()) return NormalizedConstraint{*family};
  return constraint_normalize_detail::normalize_simple(*body.simple());
}

}  // namespace corvane::model
