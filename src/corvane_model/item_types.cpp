// Types of placeholders, decision variables and dictionary key
// descriptions, and the names their definitions mention.
#include "corvane_model/item_types.h"

#include "corvane_ast/free_vars.h"
#include "corvane_model/decision_variable.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/set_conversion.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::model {

namespace {

using ast::LType;
using ast::Stage;
using ast::Type;

Type category_label_type(Symbol name) { return Type::make(ast::ty::CategoryLabel{ast::Located<Symbol>(name)}); }

Type literal_type(const ast::Variants& v) { return Type::make(ast::ty::LiteralString{ast::Located<ast::Variants>(v)}); }

// A single element gives its own type, while the tuple form gives a tuple type even when it has
// one component. `element_type` is the total or the partial element conversion, which lets both
// kinds of key share this code.
template <class E, class F>
Type key_type_of(const KeyTypeOf<E>& t, F&& element_type) {
  if (const auto* p = std::get_if<typename KeyTypeOf<E>::Prim>(&t.v)) return element_type(p->element);
  std::vector<LType> components;
  for (const E& e : std::get<typename KeyTypeOf<E>::Tuple>(t.v).elements) components.emplace_back(element_type(e));
  return typing::tuple_of(std::move(components));
}

template <class E, class F>
Type spec_type(const DictKeySpecOf<E>& spec, F&& element_type) {
  if (const auto* t = std::get_if<typename DictKeySpecOf<E>::Type>(&spec.v)) return key_type_of(t->key_type, element_type);
  // The set expression is copied out of the const description, because dict_key_set_to_type takes
  // its argument by value and consumes it.
  return dict_key_set_to_type(std::get<typename DictKeySpecOf<E>::Expr>(spec.v).expr);
}

// Appends without removing duplicates, so a name found in two separate bounds of one item appears
// at least twice in the result.
void push_names(std::vector<Symbol>& out, const ast::Expr& e) {
  auto it = ast::free_vars(e);
  while (auto item = it.next()) out.push_back(item->name);
}

// For a RangeNat element overload resolution prefers this non-template function; every other
// element kind falls to the empty template below. A new element kind that holds an expression
// needs its own overload here, otherwise its names are dropped without a compile error.
void push_bound_names(std::vector<Symbol>& out, const key::RangeNat& r) { push_names(out, r.bound.expr().inner); }
template <class Other>
void push_bound_names(std::vector<Symbol>&, const Other&) {}

template <class E>
void push_spec_names(std::vector<Symbol>& out, const DictKeySpecOf<E>& spec) {
  if (const auto* e = std::get_if<typename DictKeySpecOf<E>::Expr>(&spec.v)) {
    // A key set given as an expression has no element descriptions, so the names in that
    // expression are the only ones to collect.
    push_names(out, e->expr.inner.expr().inner);
    return;
  }
  const auto& key_type = std::get<typename DictKeySpecOf<E>::Type>(spec.v).key_type;
  // The generic inner lambda is instantiated for each alternative of the element variant, and that
  // is where the push_bound_names overload is chosen. The same code therefore serves total and
  // partial elements.
  auto element_names = [&](const E& element) {
    std::visit([&](const auto& x) { push_bound_names(out, x); }, element.v);
  };
  if (const auto* p = std::get_if<typename KeyTypeOf<E>::Prim>(&key_type.v)) {
    element_names(p->element);
    return;
  }
  for (const E& element : std::get<typename KeyTypeOf<E>::Tuple>(key_type.v).elements) element_names(element);
}

// The element type's bounds, walked with an explicit stack: tuples of data
// types nest as deep as the user wrote them.
void push_dtype_names(std::vector<Symbol>& out, const PlaceholderDtype& root) {
  // The stack holds pointers into `root`, which stays unchanged during the walk, so they remain
  // valid.
  std::vector<const PlaceholderDtype*> stack{&root};
  while (!stack.empty()) {
    const PlaceholderDtype* d = stack.back();
    stack.pop_back();
    if (const auto* r = std::get_if<PlaceholderDtype::RangeNat>(&d->v)) {
      push_names(out, r->bound.expr().inner);
      continue;
    }
    if (const auto* t = std::get_if<PlaceholderDtype::Tuple>(&d->v)) {
      // Components are pushed last to first so that they are popped first to last. For a tuple (A,
      // B), B is pushed before A, A is handled first, and names come out in the order of the
      // components.
      for (auto it = t->components.rbegin(); it != t->components.rend(); ++it) stack.push_back(&*it);
    }
  }
}

}  // namespace

// Scalars get the static stage here, in contrast to the dynamic element type in
// DecisionVariable::to_type. A tuple converts its components in order, so one of a scalar and a
// natural range becomes a tuple type of those two types.
Type PlaceholderDtype::to_type() const {
  return std::visit(Overloaded{
                        [](ast::ScalarKind k) { return typing::scalar(Stage::Static, k); },
                        [](const RangeNat& r) { return typing::range_nat(r.bound.expr()); },
                        [](const CategoryLabel& c) { return category_label_type(c.name); },
                        [](const Tuple& t) {
                          std::vector<LType> components;
                          components.reserve(t.components.size());
                          for (const auto& c : t.components) components.emplace_back(c.to_type());
                          return typing::tuple_of(std::move(components));
                        },
                    },
                    v);
}

Type total_key_element_to_type(const TotalKeyElement& e) {
  return std::visit(Overloaded{
                        [](const key::RangeNat& r) { return typing::range_nat(r.bound.expr()); },
                        [](const key::Literal& l) { return literal_type(l.variants); },
                        [](const key::CategoryLabel& c) { return category_label_type(c.name); },
                    },
                    e.v);
}

// Literal, label and range elements convert just as in the total version. An element kind added to
// both descriptions has to be added to both visitors, which must cover every alternative to
// compile.
Type partial_key_element_to_type(const PartialKeyElement& e) {
  return std::visit(Overloaded{
                        [](const key::Scalar& s) { return typing::scalar(Stage::Static, to_scalar_kind(s.kind)); },
                        [](const key::RangeNat& r) { return typing::range_nat(r.bound.expr()); },
                        [](const key::String&) { return ast::make_string(); },
                        [](const key::Literal& l) { return literal_type(l.variants); },
                        [](const key::CategoryLabel& c) { return category_label_type(c.name); },
                    },
                    e.v);
}

std::vector<LType> total_key_tuple_to_type(const std::vector<TotalKeyElement>& es) {
  std::vector<LType> out;
  out.reserve(es.size());
  for (const auto& e : es) out.emplace_back(total_key_element_to_type(e));
  return out;
}

std::vector<LType> partial_key_tuple_to_type(const std::vector<PartialKeyElement>& es) {
  std::vector<LType> out;
  out.reserve(es.size());
  for (const auto& e : es) out.emplace_back(partial_key_element_to_type(e));
  return out;
}

Type dict_key_set_to_type(DictKeyExpression keys) {
  // Identity conversions are stripped before the test below, since a label set wrapped in one
  // would otherwise miss the label branch and be typed as ElementOf.
  ast::LExpr set = typing::strip_identity_to_set(std::move(keys.inner).into_expr());
  if (const auto* labels = set.inner.dyn<ast::node::IterCategoryLabels>()) {
    // `labels` points into `set`, so the name is read while `set` is still intact; only the other
    // path moves it away. The type takes the span of the stripped set expression.
    return Type::make(ast::ty::CategoryLabel{ast::Located<Symbol>(labels->name, set.src_span)});
  }
  return typing::element_of(std::move(set));
}

Type dict_key_spec_to_type(const TotalDictKeySpec& spec) { return spec_type(spec, total_key_element_to_type); }

Type partial_dict_key_spec_to_type(const PartialDictKeySpec& spec) {
  return spec_type(spec, partial_key_element_to_type);
}

std::vector<ast::DimensionSpec> inferred_dims(std::uint64_t n) {
  return std::vector<ast::DimensionSpec>(n, ast::DimensionSpec::inferred());
}

// Keeps one dimension per entry, in order. Entries holding N and nothing give a dimension
// specified by N followed by an inferred one, so a partly declared shape keeps its rank.
std::vector<ast::DimensionSpec> specified_dims(const std::vector<PlaceholderShapeEntry>& entries) {
  std::vector<ast::DimensionSpec> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    out.push_back(e ? ast::DimensionSpec::specified(typing::located_range_nat(e->expr()))
                    : ast::DimensionSpec::inferred());
  }
  return out;
}

TensorLikeType Placeholder::to_tensor_like_type() const {
  const auto* array = std::get_if<PlaceholderRepr::Array>(&repr.v);
  // Only the array form has dimensions. Callers must rule out both dictionary forms first, as
  // Placeholder::to_type does by calling this from its array branch.
  if (!array) throw InternalError("TensorLike conversion called on Dict placeholder");
  TensorLikeType out;
  out.element = LType(dtype.to_type());
  // A declared shape decides the number of dimensions, and `ndim` is read only when there is none.
  // With `ndim` 2 and no shape the result is two inferred dimensions.
  out.shape = array->shape ? specified_dims(array->shape->inner) : inferred_dims(array->ndim.inner);
  out.jagged = array->jagged;
  return out;
}

Type Placeholder::to_type() const {
  return std::visit(Overloaded{
                        [&](const PlaceholderRepr::Array&) {
                          TensorLikeType t = to_tensor_like_type();
                          // Zero dimensions mean a scalar, typed as the bare element. This comes
                          // before the jagged test, so a scalar never becomes a Jagged type with
                          // an empty shape.
                          if (t.shape.empty()) return t.element.inner;
                          if (t.jagged) {
                            return Type::make(ast::ty::Jagged{ast::JaggedSpec{std::move(t.shape), std::move(t.element)}});
                          }
                          return Type::make(ast::ty::Tensor{ast::TensorSpec{std::move(t.shape), std::move(t.element)}});
                        },
                        [&](const PlaceholderRepr::TotalDict& d) {
                          return typing::total_dict(LType(dict_key_spec_to_type(d.spec)), LType(dtype.to_type()));
                        },
                        [&](const PlaceholderRepr::PartialDict& d) {
                          return typing::partial_dict(LType(partial_dict_key_spec_to_type(d.spec)),
                                                      LType(dtype.to_type()));
                        },
                    },
                    repr.v);
}

Type DecisionVariable::to_type() const {
  // The element type is dynamic whatever the representation, and the dictionary, scalar and tensor
  // results below all use it.
  const Type element = typing::scalar(Stage::Dynamic, decision_var_scalar_kind(kind));
  if (const auto* d = std::get_if<DecisionVarRepr::Dict>(&repr.v)) {
    return typing::total_dict(LType(dict_key_spec_to_type(d->keys)), LType(element));
  }
  const auto& shape = std::get<DecisionVarRepr::Array>(repr.v).shape.inner;
  if (shape.empty()) return element;
  std::vector<ast::DimensionSpec> dims;
  dims.reserve(shape.size());
  // Every axis of a decision variable has a length expression, so no dimension is left inferred,
  // unlike those of a placeholder.
  for (const auto& length : shape) dims.push_back(ast::DimensionSpec::specified(typing::located_range_nat(length.expr())));
  return Type::make(ast::ty::Tensor{ast::TensorSpec{std::move(dims), LType(element)}});
}

// Names from the shape or the key description come first, then those from the element type's
// bounds.
std::vector<Symbol> Placeholder::referenced_exprs() const {
  std::vector<Symbol> out;
  std::visit(Overloaded{
                 [&](const PlaceholderRepr::Array& a) {
                   // Without a declared shape the array form mentions no names, but the element
                   // type is still walked after the visit.
                   if (!a.shape) return;
                   for (const auto& entry : a.shape->inner) {
                     if (entry) push_names(out, entry->expr().inner);
                   }
                 },
                 [&](const PlaceholderRepr::TotalDict& d) { push_spec_names(out, d.spec); },
                 [&](const PlaceholderRepr::PartialDict& d) { push_spec_names(out, d.spec); },
             },
             repr.v);
  push_dtype_names(out, dtype);
  return out;
}

// The order is shape or keys, then lower bound, then upper bound. A variable of shape [N] with
// bounds 0 and N gives N twice, once for the shape and once for the upper bound.
std::vector<Symbol> referenced_exprs_of_item(const DecisionVariable& d) {
  std::vector<Symbol> out;
  if (const auto* dict = std::get_if<DecisionVarRepr::Dict>(&d.repr.v)) {
    push_spec_names(out, dict->keys);
  } else {
    for (const auto& length : std::get<DecisionVarRepr::Array>(d.repr.v).shape.inner) push_names(out, length.expr().inner);
  }
  push_names(out, d.lower_bound.expr().inner);
  push_names(out, d.upper_bound.expr().inner);
  return out;
}

}  // namespace corvane::model
