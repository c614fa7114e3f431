// Deriving dictionary key types and key values.
#include "corvane_model/key_types.h"

#include <cmath>
#include <limits>

#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/overload_subscript.h"
#include "corvane_typing/subscript_dict.h"
#include "corvane_typing/typing_context.h"
#include "support/internal_error.h"

namespace corvane::model {

namespace {

namespace te = typing::te;
using typing::ConversionError;

// Derives key descriptions from types and typed expressions, and key values from what was
// extracted from Python objects. Elements come in two forms: partial ones may be unbounded
// (String, scalar kinds), total ones are a range, a list of texts or a label set, and
// partial_key_element_to_total is the gate from the first to the second.
// total_dict_key_spec_from_expr first reads an expression as such elements and, if that fails,
// hands it to DictKeyExpression::from_expression, which takes it as a set and derives partial
// elements from the set's element type.
constexpr const char* kElementOfNotSet = "internal error: entered unreachable code: ElementOf must wrap a Set type";

// A one-axis array of strings. Only the axis count is compared: the
// length of the list is the literal's own, and a longer list is no less a
// list of texts.
bool is_string_list_type(const ast::Type& t) {
  const auto* tensor = t.dyn<ast::ty::Tensor>();
  // A subtype test rather than equality, so an element type narrower than String is accepted too.
  return tensor && tensor->spec.ndim() == 1 && typing::is_subtype(tensor->spec.element.inner, ast::make_string());
}

// The texts of a list literal whose elements are all string literals.
std::optional<ast::Variants> string_literal_list(const ast::Expr& e) {
  const auto* list = e.dyn<ast::node::List>();
  if (!list) return std::nullopt;
  ast::Variants texts;
  for (const ast::LExpr& element : list->elements) {
    const auto* lit = element.inner.dyn<ast::node::Literal>();
    if (!lit) return std::nullopt;
    const auto* text = std::get_if<ast::lit::String>(&lit->literal.inner.v);
    if (!text) return std::nullopt;
    texts.insert(Symbol::intern(text->value.inner));
  }
  // An empty list never enters the loop and gives empty variants, not nullopt; whether it counts
  // as a list of texts is then up to the type test in total_key_element_from_expr.
  return texts;
}

// A tuple component that is a whole label set (`C` in `(3, C)`) is a key
// position over its labels, as in a dictionary's tuple of key types. Other
// sets of labels (a filter of C, say) are no key element: they may leave
// labels out.
std::optional<TotalKeyElement> label_set_element(const ast::LExpr& component) {
  const auto* labels = component.inner.dyn<ast::node::IterCategoryLabels>();
  if (!labels) return std::nullopt;
  return TotalKeyElement{key::CategoryLabel{labels->name}};
}

}  // namespace

Result<KeyScalarKind, ConversionError> scalar_kind_as_dict_key(ast::ScalarKind k) {
  switch (k) {
    case ast::ScalarKind::Binary:
      return KeyScalarKind::Binary;
    case ast::ScalarKind::Natural:
      return KeyScalarKind::Natural;
    case ast::ScalarKind::Integer:
      return KeyScalarKind::Integer;
    // An expected user mistake, hence a returned error; the throw after the switch is for a value
    // outside the enumerators.
    case ast::ScalarKind::Float:
      return err(ConversionError::could_not_convert(ast::display(k), "Dictionary key"));
  }
  throw InternalError("scalar kind out of range");
}

// Tests one kind of type after another and falls through to InstanceNotFound. ElementOf has no
// case here, so from_expression has to unwrap it before calling.
Result<PartialKeyElement, typing::TypeError> partial_key_element_from_type(const ast::Type& t) {
  if (t.is<ast::ty::String>()) return PartialKeyElement{key::String{}};
  if (const auto* l = t.dyn<ast::ty::LiteralString>()) return PartialKeyElement{key::Literal{l->variants.inner}};
  if (const auto* c = t.dyn<ast::ty::CategoryLabel>()) return PartialKeyElement{key::CategoryLabel{c->name.inner}};
  // The stage is part of the condition: a scalar that is not static skips this branch and ends in
  // InstanceNotFound, while a static Float enters it and gets the ConversionError.
  if (const auto* s = t.dyn<ast::ty::Scalar>(); s && s->mode == ast::Stage::Static) {
    auto kind = scalar_kind_as_dict_key(s->kind);
    if (!kind.ok()) return err(typing::TypeError(std::move(kind).error()));
    return PartialKeyElement{key::Scalar{kind.value()}};
  }
  if (const auto* r = t.dyn<ast::ty::RangeNat>()) {
    auto bound = StaticNaturalExpression::from_typed(r->upper_bound);
    // The bound of a range type is a static natural by construction.
    if (!bound.ok()) throw InternalError("the upper bound of a RangeNat type is not a static natural");
    return PartialKeyElement{key::RangeNat{std::move(bound).value()}};
  }
  return err(typing::TypeError(te::InstanceNotFound{"use as a partial dictionary key", t, ast::SrcSpan()}));
}

// Components are not flattened: a tuple inside the tuple has no case in
// partial_key_element_from_type and fails the whole conversion.
Result<std::vector<PartialKeyElement>, typing::TypeError> key_tuple_from_set_elements(
    const std::vector<ast::LType>& components) {
  std::vector<PartialKeyElement> out;
  out.reserve(components.size());
  for (const ast::LType& c : components) out.push_back(CORVANE_TRY(partial_key_element_from_type(c.inner)));
  return out;
}

// Infers expr as a set, strips the element type down to a plain type, and turns that into one key
// element or, for a tuple type, one element per component. The result keeps both the typed set and
// the derived key type.
Result<DictKeyExpression, TypingError> DictKeyExpression::from_expression(typing::TypingContext& ctx,
                                                                          const ast::LExpr& expr) {
  typing::SetExpression set = CORVANE_TRY(typing::SetExpression::infer(ctx, expr));
  // This pointer leads into types reached through set, so set must stay in place until key_type is
  // built; it is moved into the result only after that.
  const ast::Type* element = &set.element_type().inner;
  // An ElementOf stands for the elements of another set, whose own element type may again be an
  // ElementOf, hence a loop: for ElementOf(S) with S a set of strings, one round leaves String.
  while (const auto* of = element->dyn<ast::ty::ElementOf>()) {
    const auto* inner = typing::type_of(of->set).dyn<ast::ty::Set>();
    if (!inner) throw InternalError(kElementOfNotSet);
    element = &inner->element.inner;
  }
  // Run on the spot as a lambda so that CORVANE_TRY leaves with a bare TypeError, which is wrapped
  // into a TypingError once, below.
  auto key_type = [&]() -> Result<PartialKeyType, typing::TypeError> {
    if (const auto* tuple = element->dyn<ast::ty::Tuple>()) {
      return PartialKeyType::tuple(CORVANE_TRY(key_tuple_from_set_elements(tuple->components)));
    }
    return PartialKeyType::prim(CORVANE_TRY(partial_key_element_from_type(*element)));
  }();
  if (!key_type.ok()) return err(typing::typing_error(std::move(key_type).error()));
  return DictKeyExpression{std::move(set), std::move(key_type).value()};
}

Result<TotalKeyElement, ModelErrorWithStack> total_key_element_from_expr(ast::LExpr typed) {
  // Both tests are needed: the first looks at how the list is written and yields the texts, the
  // second asks whether inference typed it as a string array. They only read typed, which is still
  // whole for the move below.
  if (auto texts = string_literal_list(typed.inner); texts && is_string_list_type(typing::type_of(typed))) {
    return TotalKeyElement{key::Literal{std::move(*texts)}};
  }
  auto bound = StaticNaturalExpression::from_typed(std::move(typed));
  if (!bound.ok()) return err(from_typing_error(std::move(bound).error()));
  return TotalKeyElement{key::RangeNat{std::move(bound).value()}};
}

// Builds the subscript node with its type and evidence already filled in, so the result can go
// straight to total_key_element_from_expr, which expects a typed expression.
Result<ast::LExpr, TypingError> typed_tuple_component(const ast::LExpr& typed, std::uint64_t i, ast::SrcSpan span) {
  const ast::LExpr index = typing::int_literal(static_cast<std::int64_t>(i));
  auto [type, dict] = CORVANE_TRY(typing::resolve_index_overload(typing::type_of(typed), {index}, ast::SrcSpan()));
  ast::Extension ext = ast::WithTypeAndDictionary{std::move(type), typing::make_evidence(std::move(dict)), ast::LaTeXMetadata{}};
  return ast::LExpr(ast::Expr::make(ast::node::Subscript{typed, ast::Located<std::vector<ast::LExpr>>({index}), std::move(ext)}),
                    span);
}

// The caller must have checked that the type is a tuple; anything else throws. The type sets the
// number of elements, and the first component that fails ends the conversion.
Result<std::vector<TotalKeyElement>, ModelErrorWithStack> key_tuple_from_exprs(const ast::LExpr& typed) {
  const auto* tuple = typing::type_of(typed).dyn<ast::ty::Tuple>();
  if (!tuple) throw InternalError("key_tuple_from_exprs called on an expression that is not a tuple");
  // The components of a tuple literal are the keys as written: `(3, 2)`
  // gives the ranges below 3 and 2, as the Python tuple (3, 2) does for a
  // dictionary, not below `(3, 2)[0]` and `(3, 2)[1]`.
  const auto* literal = typed.inner.dyn<ast::node::Tuple>();
  std::vector<TotalKeyElement> out;
  out.reserve(tuple->components.size());
  for (std::size_t i = 0; i < tuple->components.size(); ++i) {
    if (literal) {
      // Indexing by the type's component count relies on a tuple literal having as many components
      // as its type.
      const ast::LExpr& component = literal->components[i];
      // Must precede the general conversion, which knows only string lists and static naturals and
      // would refuse a label set, failing the whole tuple.
      if (auto labels = label_set_element(component)) {
        out.push_back(std::move(*labels));
        continue;
      }
      out.push_back(CORVANE_TRY(total_key_element_from_expr(component)));
      continue;
    }
    // A component reached this way is a subscript node, neither a list nor a label set node, so it
    // has to be a static natural: a pair t gives the ranges below t[0] and t[1].
    auto component = typed_tuple_component(typed, i, typed.src_span);
    if (!component.ok()) return err(from_typing_error(std::move(component).error()));
    out.push_back(CORVANE_TRY(total_key_element_from_expr(std::move(component).value())));
  }
  return out;
}

Result<TotalKeyElement, ConversionError> partial_key_element_to_total(PartialKeyElement e) {
  if (std::holds_alternative<key::String>(e.v)) {
    return err(ConversionError::could_not_convert("undeterminate String", "bounded key"));
  }
  if (const auto* s = std::get_if<key::Scalar>(&e.v)) {
    return err(ConversionError::could_not_convert(
        std::string("unbounded key of type ") + std::string(key_scalar_kind_name(s->kind)), "bounded key"));
  }
  if (auto* r = std::get_if<key::RangeNat>(&e.v)) return TotalKeyElement{std::move(*r)};
  if (auto* l = std::get_if<key::Literal>(&e.v)) return TotalKeyElement{std::move(*l)};
  // By now the four other kinds are handled, and std::get relies on CategoryLabel being what
  // remains.
  return TotalKeyElement{std::get<key::CategoryLabel>(std::move(e.v))};
}

Result<TotalDictKeySpec, ConversionError> partial_dict_key_spec_to_total(PartialDictKeySpec spec) {
  // The set itself says which keys exist, so the elements of its key type are not checked for
  // being bounded.
  if (auto* e = std::get_if<PartialDictKeySpec::Expr>(&spec.v)) return TotalDictKeySpec::from_expr(std::move(e->expr));
  auto& key_type = std::get<PartialDictKeySpec::Type>(spec.v).key_type;
  if (auto* p = std::get_if<PartialKeyType::Prim>(&key_type.v)) {
    return TotalDictKeySpec::from_type(TotalKeyType::prim(CORVANE_TRY(partial_key_element_to_total(std::move(p->element)))));
  }
  std::vector<TotalKeyElement> elements;
  // Stops at the first unbounded element: for (3, str) the range passes and String gives the error
  // for the whole spec.
  for (auto& e : std::get<PartialKeyType::Tuple>(key_type.v).elements) {
    elements.push_back(CORVANE_TRY(partial_key_element_to_total(std::move(e))));
  }
  return TotalDictKeySpec::from_type(TotalKeyType::tuple(std::move(elements)));
}

Result<TotalDictKeySpec, ModelErrorWithStack> total_dict_key_spec_from_expr(typing::TypingContext& ctx,
                                                                             const ast::LExpr& expr) {
  // Each failure in here becomes nullopt and its error is dropped, because for a key set it is
  // normal to be no natural or tuple. A static natural 3 ends here as a range; a set of labels
  // filtered by a condition goes on to the second reading.
  auto as_key_type = [&]() -> std::optional<TotalKeyType> {
    auto typed = ctx.infer(expr);
    if (!typed.ok()) return std::nullopt;
    ast::LExpr e = std::move(typed).value();
    // Tuples are split off first, since the conversions below produce a single element.
    if (typing::type_of(e).is<ast::ty::Tuple>()) {
      auto elements = key_tuple_from_exprs(e);
      if (!elements.ok()) return std::nullopt;
      return TotalKeyType::tuple(std::move(elements).value());
    }
    // A whole label set is a key element, alone as in a tuple.
    if (auto labels = label_set_element(e)) return TotalKeyType::prim(std::move(*labels));
    auto element = total_key_element_from_expr(std::move(e));
    if (!element.ok()) return std::nullopt;
    return TotalKeyType::prim(std::move(element).value());
  }();
  if (as_key_type) return TotalDictKeySpec::from_type(std::move(*as_key_type));
  // Starts again from expr, not from the typed copy, which the lambda has used up.
  auto keys = DictKeyExpression::from_expression(ctx, expr);
  if (!keys.ok()) return err(from_typing_error(std::move(keys).error()));
  return TotalDictKeySpec::from_expr(std::move(keys).value());
}

Result<std::monostate, ConversionError> check_key_scalar_kind(KeyScalarKind kind, const PrimValue& c) {
  const std::string kind_name(key_scalar_kind_lower_name(kind));
  const auto* i = std::get_if<std::int64_t>(&c.v);
  if (!i) return err(ConversionError::could_not_convert("key `" + c.display() + "`", kind_name + " key"));
  // With -1, Integer accepts and Natural refuses; with 2, Natural accepts and Binary refuses. A
  // refusal here is a range error, whereas a text was already refused as a conversion error.
  const bool in_range = kind == KeyScalarKind::Integer || (kind == KeyScalarKind::Natural && *i >= 0) ||
                        (kind == KeyScalarKind::Binary && (*i == 0 || *i == 1));
  if (!in_range) return err(ConversionError::value_out_of_range(std::to_string(*i), kind_name + " number key"));
  return std::monostate{};
}

std::optional<PrimValue> prim_value_from_extracted(const ExtractedKey& e) {
  if (const auto* i = std::get_if<std::int64_t>(&e.v)) return PrimValue::integer(*i);
  if (const auto* s = std::get_if<std::string>(&e.v)) return PrimValue::string(*s);
  const auto* f = std::get_if<double>(&e.v);
  // Infinity equals its own truncation, so the finiteness test is needed beside the comparison.
  // 2.0 goes on and becomes the same key as the integer 2; 2.5 gives nothing.
  if (!f || !std::isfinite(*f) || std::trunc(*f) != *f) return std::nullopt;
  // Saturating conversion: a cast of an out-of-range double is undefined.
  constexpr double kTwo63 = 9223372036854775808.0;
  // The comparison includes 2^63, which is one above the largest int64_t. The lower test is strict
  // because -2^63 is itself representable and may reach the cast.
  if (*f >= kTwo63) return PrimValue::integer(std::numeric_limits<std::int64_t>::max());
  if (*f < -kTwo63) return PrimValue::integer(std::numeric_limits<std::int64_t>::min());
  return PrimValue::integer(static_cast<std::int64_t>(*f));
}

std::optional<DictKey> dict_key_from_extracted(const ExtractedKey& e) {
  const auto* items = std::get_if<std::vector<ExtractedKey>>(&e.v);
  if (!items) {
    auto p = prim_value_from_extracted(e);
    if (!p) return std::nullopt;
    return DictKey::prim(std::move(*p));
  }
  std::vector<PrimValue> components;
  components.reserve(items->size());
  for (const ExtractedKey& item : *items) {
    // A list inside the list gives no PrimValue, so ((1, 2), 3) is no key at all; one bad
    // component drops the whole key.
    auto p = prim_value_from_extracted(item);
    if (!p) return std::nullopt;
    components.push_back(std::move(*p));
  }
  // A list stays a tuple key whatever its length: one item gives a one-component tuple, not a
  // Prim, and an empty list an empty tuple.
  return DictKey::tuple(std::move(components));
}

}  // namespace corvane::model
