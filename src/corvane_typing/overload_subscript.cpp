// Subscript resolution.
#include "corvane_typing/overload_subscript.h"

#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "corvane_typing/element_steps.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/literal_natural.h"
#include "corvane_typing/normalize.h"

namespace corvane::typing {

namespace ty = ast::ty;

namespace {

// An ElementOf stands for the element type of its set expression's Set
// type (an internal error when that type is not a Set).
Type peel_element_of(const Type& t) {
  // Only the outermost type is inspected: an ElementOf nested inside a tuple or set is returned as
  // it stands.
  if (const auto* e = t.dyn<ty::ElementOf>()) return element_type_of_set(e->set);
  return t;
}

using SubscriptResult = Result<std::pair<Type, SubscriptDict>, TypingError>;

SubscriptResult tuple_subscript(const Type& body, const ty::Tuple& tuple, const std::vector<LExpr>& subscripts,
                                SrcSpan loc) {
  const std::size_t n = tuple.components.size();
  // An empty subscript list selects nothing and gives back the whole tuple type.
  if (subscripts.empty()) return std::pair{body, SubscriptDict::tuple()};
  if (subscripts.size() >= 2) {
    return err(typing_error(te::InstanceNotFound{std::to_string(subscripts.size()) + "-ary subscript", body, loc}));
  }
  const Type& t = type_of(subscripts[0]);
  // The components may differ in type, so the position must be known while typing. For three
  // components, literal 2 yields the third one. Literal 3, a natural that is not a literal, and a
  // subscript of another type all end in the same mismatch, "literal natural number < 3".
  if (is_subtype(t, static_natural())) {
    auto k = literal_to_natural(subscripts[0].inner);
    if (k.ok() && k.value() < n) return std::pair{tuple.components[k.value()].inner, SubscriptDict::tuple()};
  }
  return err(typing_error(te::TypeMismatch{"literal natural number < " + std::to_string(n), ast::display(t), loc}));
}

// The type of an array subscript whose index forms give `shape`.
template <class Payload>
Type array_result_type(const Payload& array, std::vector<ast::DimensionSpec> shape) {
  // Once each axis is consumed the result is the bare element type, not an array with an empty
  // shape.
  if (shape.empty()) return array.spec.element.inner;
  return Type::make(Payload{{std::move(shape), array.spec.element}});
}

// Works from types alone and must agree with array_subscript whenever it returns a type. With axes
// [2, 3, 4], one natural index leaves [3, 4] and three leave the element type. A change to the
// rules in resolve_axis_index or subscript_result_shape has to be mirrored here.
template <class Payload>
std::optional<Type> single_index_result(const Payload& array, std::span<const Type> indices) {
  const std::vector<ast::DimensionSpec>& axes = array.spec.shape;
  if (indices.size() > axes.size()) return std::nullopt;
  const Type natural = static_natural();
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const Type& index = indices[i];
    // An ElementOf index is not peeled here, unlike in resolve_axis_index, so it gives nullopt and
    // goes to the full resolution.
    if (!index.is<ty::Scalar>() && !index.is<ty::RangeNat>()) return std::nullopt;
    // An inferred axis has no type to check, so natural stands in for it, as in
    // resolve_axis_index. Both branches are const lvalues of the same type, so the reference binds
    // without a copy.
    const Type& dimension = axes[i].is_inferred() ? natural : axes[i].type.inner;
    if (!is_subtype(dimension, natural) || !is_subtype(index, natural)) return std::nullopt;
  }
  // SingleIndex for each subscript, TakeAll past the last (as
  // match_subscripts_to_axes and subscript_result_shape give them).
  return array_result_type(array, std::vector<ast::DimensionSpec>(axes.begin() + indices.size(), axes.end()));
}

template <class Payload>
SubscriptResult array_subscript(const Payload& array, const std::vector<LExpr>& subscripts, SrcSpan loc) {
  const auto& spec = array.spec;
  auto matched = match_subscripts_to_axes(spec.shape, subscripts, loc);
  if (!matched.ok()) return err(std::move(matched).error());
  std::vector<AxisIndexDict> forms = std::move(matched).value();
  std::vector<ast::DimensionSpec> shape = subscript_result_shape(spec.shape, forms);
  constexpr auto kind = std::is_same_v<Payload, ty::Tensor> ? SubscriptDict::Kind::Tensor : SubscriptDict::Kind::Jagged;
  // The kind depends on whether any axis is left, so it has to be decided before shape is moved
  // into the result type on the next statement.
  const auto dict_kind = shape.empty() ? ArraySubscriptDict::Kind::IntoElement : ArraySubscriptDict::Kind::TakingImage;
  Type result = array_result_type(array, std::move(shape));
  return std::pair{std::move(result), SubscriptDict{kind, {dict_kind, std::move(forms)}}};
}

SubscriptResult dict_subscript(const LType& key, const LType& value, const std::vector<LExpr>& subscripts,
                               SrcSpan loc) {
  const Type key_type = peel_element_of(key.inner);
  const Type normal_key = normalize(key_type, kIndexPasses);
  // A lone subscript is compared as itself, not as a tuple of one. Several are gathered into a
  // tuple, so d[a, b] looks up the key (a, b).
  const Type looked_up = subscripts.size() == 1 ? type_of(subscripts[0]) : tuple_of(subscript_located_types(subscripts));
  // The looked-up type may be narrower than the key type but not wider. The comparison uses the
  // normalized key, while the error shows the key type before normalization.
  if (!is_subtype(looked_up, normal_key)) {
    return err(typing_error(te::TypeMismatch{ast::display(key_type), ast::display(looked_up), loc}));
  }
  return std::pair{value.inner, SubscriptDict::dict()};
}

SubscriptResult resolve_unframed(const Type& body, const std::vector<LExpr>& subscripts, SrcSpan loc) {
  if (const auto* t = body.dyn<ty::Tuple>()) return tuple_subscript(body, *t, subscripts, loc);
  if (const auto* t = body.dyn<ty::Tensor>()) return array_subscript(*t, subscripts, loc);
  if (const auto* t = body.dyn<ty::Jagged>()) return array_subscript(*t, subscripts, loc);
  if (auto d = dict_view(body)) return dict_subscript(*d->key, *d->value, subscripts, loc);
  return err(typing_error(te::NotSubscriptable{body, loc}));
}

// The span of an axis entry: its type's own, none for an inferred axis.
SrcSpan axis_span(const ast::DimensionSpec& axis) { return axis.is_inferred() ? SrcSpan() : axis.type.src_span; }

// True for a slice node with no start, stop or step, the one slice form that resolve_axis_index
// accepts without checking the axis type.
bool bare_colon(const LExpr& e) {
  const auto* s = e.inner.dyn<ast::node::Slice>();
  if (!s) return false;
  const ast::SliceSpec& spec = s->spec.inner;
  return !spec.start && !spec.stop && !spec.step;
}

}  // namespace

Result<std::monostate, TypingError> check_natural_subscript(const Type& dimension, const Type& index, SrcSpan loc) {
  // The axis is tested first, so when both types are unsuitable the error names the axis and the
  // index goes unreported.
  if (!is_subtype(dimension, static_natural())) {
    return err(typing_error(te::InvalidDimension{"natural number", dimension, loc}));
  }
  if (!is_subtype(index, static_natural())) {
    return err(typing_error(te::TypeMismatch{ast::display(static_natural()), ast::display(index), loc}));
  }
  return std::monostate{};
}

Result<AxisIndexDict, TypingError> resolve_axis_index(const ast::DimensionSpec& axis, const LExpr& subscript,
                                                      SrcSpan loc) {
  // An inferred axis counts as a static natural, so the dimension check cannot be what rejects a
  // subscript on it.
  const Type dimension = axis.is_inferred() ? static_natural() : axis.type.inner;
  const Type index = peel_element_of(type_of(subscript));
  auto then = [](Result<std::monostate, TypingError> checked, AxisIndexDict form) -> Result<AxisIndexDict, TypingError> {
    if (!checked.ok()) return err(std::move(checked).error());
    return form;
  };
  // Scalars of each kind enter this branch, not just naturals. A scalar that is not a natural
  // therefore fails with "natural" expected, and never reaches the "indexable type" error at the
  // end.
  if (index.is<ty::Scalar>() || index.is<ty::RangeNat>()) {
    return then(check_natural_subscript(dimension, index, loc), AxisIndexDict::SingleIndex);
  }
  if (subscript.inner.is<ast::node::Slice>()) {
    if (bare_colon(subscript)) return AxisIndexDict::TakeAll;
    // Passing static_natural() as the index makes that half of the check hold trivially, leaving
    // only the axis type to be tested. The slice's own bounds are not examined here.
    return then(check_natural_subscript(dimension, static_natural(), loc), AxisIndexDict::TakeImageSlice);
  }
  // Covers subscripts that have a slice type without being written as a slice node, such as a
  // variable holding a slice. Nothing tells whether such a value is a bare colon, so the axis is
  // checked.
  if (is_subtype(index, ast::make_slice())) {
    return then(check_natural_subscript(dimension, static_natural(), loc), AxisIndexDict::TakeImageSlice);
  }
  if (const auto* s = index.dyn<ty::Set>()) {
    // A set of positions is judged by its element type, which has to pass the same natural test as
    // a single index.
    return then(check_natural_subscript(dimension, s->element.inner, loc), AxisIndexDict::TakeImageAlongSet);
  }
  return err(typing_error(te::TypeMismatch{"indexable type", ast::display(index), loc}));
}

Result<std::vector<AxisIndexDict>, TypingError> match_subscripts_to_axes(const std::vector<ast::DimensionSpec>& axes,
                                                                         const std::vector<LExpr>& subscripts,
                                                                         SrcSpan loc) {
  // The count is compared before any subscript is resolved, so three subscripts on two axes report
  // the mismatch even if the first one is also ill-typed.
  if (subscripts.size() > axes.size()) {
    return err(typing_error(te::DimensionMismatch{{axes}, {subscript_types(subscripts)}, loc}));
  }
  std::vector<AxisIndexDict> forms;
  forms.reserve(axes.size());
  for (std::size_t i = 0; i < axes.size(); ++i) {
    if (i >= subscripts.size()) {
      // A short subscript list is padded, which leaves one form for each axis and lets
      // subscript_result_shape walk both lists in step.
      forms.push_back(AxisIndexDict::TakeAll);
      continue;
    }
    auto form = resolve_axis_index(axes[i], subscripts[i], axis_span(axes[i]));
    if (!form.ok()) return err(std::move(form).error());
    forms.push_back(form.value());
  }
  return forms;
}

std::vector<ast::DimensionSpec> subscript_result_shape(const std::vector<ast::DimensionSpec>& axes,
                                                       const std::vector<AxisIndexDict>& forms) {
  std::vector<ast::DimensionSpec> shape;
  // Walks axes and forms together and stops at the shorter list. For axes [5, 6, 7] with forms
  // SingleIndex, TakeAll, TakeImageAlongSet, the 5 is dropped, the 6 is kept and the 7 becomes a
  // natural, giving [6, natural].
  for (std::size_t i = 0; i < axes.size() && i < forms.size(); ++i) {
    switch (forms[i]) {
      case AxisIndexDict::SingleIndex:
        break;
      case AxisIndexDict::TakeImageAlongSet:
        // The number of positions in the set is not available from the form, so the new axis is
        // only known to be some natural and the old length is not carried over.
        shape.push_back(ast::DimensionSpec::specified(LType(static_natural())));
        break;
      case AxisIndexDict::TakeImageSlice:
      case AxisIndexDict::TakeAll:
        shape.push_back(axes[i]);
        break;
    }
  }
  return shape;
}

// Builds no evidence and no error. Tuples and dictionaries give nullopt along with everything else
// that is not an array, even where resolve_index_overload would accept them.
std::optional<Type> single_index_array_type(const Type& body, std::span<const Type> indices) {
  TypeDepthGuard guard(body, body);
  if (const auto* t = body.dyn<ty::Tensor>()) return single_index_result(*t, indices);
  if (const auto* t = body.dyn<ty::Jagged>()) return single_index_result(*t, indices);
  return std::nullopt;
}

Result<std::pair<Type, SubscriptDict>, TypingError> resolve_index_overload(const Type& body,
                                                                          const std::vector<LExpr>& subscripts,
                                                                          SrcSpan loc) {
  TypeDepthGuard guard(body, body);
  std::vector<ast::Expr> index_nodes;
  auto result = resolve_unframed(body, subscripts, loc);
  // Success leaves before the subscript expressions are copied, so index_nodes is filled only when
  // a frame has to be built.
  if (result.ok()) return result;
  index_nodes.reserve(subscripts.size());
  for (const LExpr& s : subscripts) index_nodes.push_back(s.inner);
  return with_frame(std::move(result), frame::CheckSubscript{body, {std::move(index_nodes)}, loc});
}

}  // namespace corvane::typing
