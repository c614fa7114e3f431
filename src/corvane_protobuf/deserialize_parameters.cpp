// The reading of placeholders, decision variables, element types and keys.
#include "corvane_protobuf/deserialize_parameters.h"

#include <algorithm>
#include <vector>

#include "corvane_model/decision_var_build.h"
#include "corvane_model/key_types.h"
#include "corvane_model/shape_entry.h"
#include "corvane_model/shape_spec.h"
#include "corvane_protobuf/deserialize_expr.h"
#include "corvane_typing/literal_types.h"
#include "corvane_typing/typing_context.h"
#include "support/overloaded.h"

namespace corvane::protobuf {
// Named after the file: the sources of this directory are compiled in
// batches, where file-local names and using-directives would meet.
namespace deserialize_parameters_impl {

namespace s = schema;
using model::Namespace;

// Turns placeholder and decision variable messages into model values, checking each against a
// namespace of earlier definitions. Both decode functions at the end build a Reader, which pairs a
// typing context made from that namespace with the caller's budget, and pass it the nested
// messages. Expressions are first read for structure and charged to the budget, then checked
// against the context. The first failure ends the read, so the order of the checks decides which
// error is reported. The namespace is only read; the caller receives the finished value.
DecodeError missing(std::string_view field, std::string_view message) {
  return DecodeError{dec::MissingField{field, message}};
}

// Shown in the InvalidVariant errors of total_key, so it has to name the same key forms that
// total_key accepts.
constexpr std::string_view kTotalKeyChoices = "`RangeNat`, `Variants`, or `CatLabel`";

// The reading state of one parameter: the namespace as read so far (its
// category labels and the parameters before this one) and the budget.
struct Reader {
  // Held by reference, as is the budget, so a Reader must not outlive the arguments of the decode
  // call that made it.
  const Namespace& ns;
  ReadBudget& budget;
  typing::TypingContext ctx;

  Reader(const Namespace& n, ReadBudget& b) : ns(n), budget(b), ctx(model::typing_context_from_namespace(n)) {}

  // The expressions of a parameter all come through here and draw on one budget, so the limit
  // applies to their sum: many small expressions can exhaust it as well as a single large one.
  Result<ast::LExpr, DecodeError> expr(const s::Expr& e) { return decode_expr(e, budget); }

  // Reads the expression and checks it as a static natural in one step. The range of an element
  // type uses this; key ranges go through key_bound, which tries a literal and inference first.
  Result<model::StaticNaturalExpression, DecodeError> natural(const s::Expr& e) {
    ast::LExpr read = CORVANE_TRY(expr(e));
    auto checked = model::check_static_natural(ctx, read);
    if (!checked.ok()) return err(error_drop_call_stack(std::move(checked).error()));
    return std::move(checked).value();
  }

  // A label set the namespace declares, else UndefinedCategoryLabel with
  // every declared label in ascending symbol order, as a declaration says.
  Result<Symbol, DecodeError> declared_label(const std::string& text) {
    const Symbol name = Symbol::intern(text);
    if (ctx.has_category_label(name)) return name;
    std::vector<Symbol> labels;
    for (const auto& [label, entry] : ns.category_labels()) labels.push_back(label);
    // Gives the error one fixed order of labels, whatever order category_labels() yields them in.
    std::sort(labels.begin(), labels.end());
    return err(DecodeError::from_namespace_error(model::NamespaceError{model::nse::UndefinedCategoryLabel{name, labels}}));
  }

  // The bound of a key range as a declaration makes it, so that a model
  // read back is the same as the one written: a Python integer becomes the
  // literal typed as inference types it, an expression is inferred; what is
  // no static natural
  // fails as the check against one does.
  Result<model::StaticNaturalExpression, DecodeError> key_bound(const s::Expr& e) {
    ast::LExpr read = CORVANE_TRY(expr(e));
    if (const auto* l = read.inner.dyn<ast::node::Literal>()) {
      const auto* i = std::get_if<ast::lit::Integer>(&l->literal.inner.v);
      // Only a non-negative integer with default metadata takes this short way. The new literal is
      // made from the value alone, so other metadata would be lost here. A literal 5 returns at
      // once, while -1 goes on to inference and then to the check below.
      if (i && i->value.inner >= 0 && ast::extension_metadata(l->ext).is_default()) {
        return model::StaticNaturalExpression::trusted(ast::LExpr(typing::typed_int_literal(i->value.inner)));
      }
    }
    // Errors from inference and from from_typed are both discarded here; either one leads to the
    // check below, which supplies the error to report. `read` is passed without a move because
    // that check needs it again.
    if (auto typed = ctx.infer(read); typed.ok()) {
      if (auto bound = model::StaticNaturalExpression::from_typed(std::move(typed).value()); bound.ok()) {
        return std::move(bound).value();
      }
    }
    auto checked = model::check_static_natural(ctx, read);
    if (!checked.ok()) return err(error_drop_call_stack(std::move(checked).error()));
    return std::move(checked).value();
  }

  // Nothing is refused at this point: an empty list simply yields an empty Variants.
  ast::Variants variants(const s::Variants& v) {
    ast::Variants out;
    for (const std::string& text : v.variants) out.insert(Symbol::intern(text));
    return out;
  }

  // Reads one key type of a total dictionary. A range, a set of variants or a declared label is
  // accepted; string and scalar keys, which partial_key takes, end in InvalidVariant with the
  // accepted choices.
  Result<model::TotalKeyElement, DecodeError> total_key(const s::KeyType& k) {
    using R = Result<model::TotalKeyElement, DecodeError>;
    // std::visit needs the same return type from each alternative, hence the explicit R on the
    // lambdas. A failed CORVANE_TRY leaves only its lambda, and the error becomes the result of
    // the visit.
    return std::visit(Overloaded{
                          [](std::monostate) -> R { return err(missing("type", "TotalDict.DictType.KeyType")); },
                          [&](const s::Expr& e) -> R { return model::TotalKeyElement{model::key::RangeNat{CORVANE_TRY(key_bound(e))}}; },
                          [&](const s::Variants& v) -> R { return model::TotalKeyElement{model::key::Literal{variants(v)}}; },
                          [&](const s::CategoryLabelRef& r) -> R {
                            if (!r.label) return err(missing("label", "TotalDict.KeyType.Type.CatLabel"));
                            return model::TotalKeyElement{model::key::CategoryLabel{CORVANE_TRY(declared_label(*r.label))}};
                          },
                          [](const s::KeyTypeStr&) -> R {
                            return err(DecodeError{dec::InvalidVariant{"KeyType.Type", "Str", kTotalKeyChoices}});
                          },
                          [](const s::KeyTypeScalar&) -> R {
                            return err(DecodeError{dec::InvalidVariant{"KeyType.Type", "Scalar", kTotalKeyChoices}});
                          },
                      },
                      k.type);
  }

  // The counterpart of total_key for partial dictionaries, which also admits string keys and
  // scalar kinds. Ranges and labels go through the same key_bound and declared_label, so they obey
  // the same rules in both.
  Result<model::PartialKeyElement, DecodeError> partial_key(const s::KeyType& k) {
    using R = Result<model::PartialKeyElement, DecodeError>;
    return std::visit(
        Overloaded{
            [](std::monostate) -> R { return err(missing("type", "PartialDict.DictType.KeyType")); },
            [&](const s::Expr& e) -> R { return model::PartialKeyElement{model::key::RangeNat{CORVANE_TRY(key_bound(e))}}; },
            [&](const s::Variants& v) -> R { return model::PartialKeyElement{model::key::Literal{variants(v)}}; },
            [&](const s::CategoryLabelRef& r) -> R {
              if (!r.label) return err(missing("label", "PartialDict.DictType.KeyType.Type.CatLabel"));
              return model::PartialKeyElement{model::key::CategoryLabel{CORVANE_TRY(declared_label(*r.label))}};
            },
            [](const s::KeyTypeStr&) -> R { return model::PartialKeyElement{model::key::String{}}; },
            [](const s::KeyTypeScalar& x) -> R {
              // A strict enumeration: an undefined value is a malformed message.
              if (x.kind == 0) return err(DecodeError{dec::UnspecifiedVariant{"kind", "KeyScalarKind"}});
              if (x.kind < 0 || x.kind > 3) return err(DecodeError{dec::InvalidProtobufMessage{}});
              // The message counts from 1 because 0 means unspecified, while the model's
              // enumeration counts from 0: kind 1 becomes 0 and kind 3 becomes 2. The cast relies
              // on both listing the kinds in the same order.
              return model::PartialKeyElement{model::key::Scalar{static_cast<model::KeyScalarKind>(x.kind - 1)}};
            },
        },
        k.type);
  }

  // Shared by total and partial dictionaries, which differ in the element type E and in `convert`,
  // the reader of one key type. Keys given as a single expression never reach `convert`; they are
  // checked by DictKeyExpression instead. `spec_message` only names the message when the spec is
  // absent.
  template <class E, class Convert>
  Result<model::DictKeySpecOf<E>, DecodeError> dict_spec(const s::DictSpec& spec, std::string_view spec_message,
                                                         Convert convert) {
    using Spec = model::DictKeySpecOf<E>;
    // Must come first: with the unset and expression cases gone, the std::get of DictType below
    // cannot throw.
    if (std::holds_alternative<std::monostate>(spec.spec)) return err(missing("spec", spec_message));
    if (const auto* key_expr = std::get_if<s::DictKeyExpr>(&spec.spec)) {
      if (!key_expr->inner) return err(missing("inner", "TotalDict.KeyType.Expr"));
      ast::LExpr read = CORVANE_TRY(expr(*key_expr->inner));
      auto keys = model::DictKeyExpression::from_expression(ctx, read);
      if (!keys.ok()) return err(error_drop_call_stack(std::move(keys).error()));
      return Spec::from_expr(std::move(keys).value());
    }
    const auto& key_types = std::get<s::DictType>(spec.spec).key_types;
    std::vector<E> elements;
    // Stops at the first key type that fails; the elements keep the order of the message, which
    // becomes the order of the tuple.
    for (const s::KeyType& k : key_types) elements.push_back(CORVANE_TRY(convert(k)));
    // One key type is a plain key; none or several a tuple of them.
    if (elements.size() == 1) return Spec::from_type(model::KeyTypeOf<E>::prim(std::move(elements[0])));
    return Spec::from_type(model::KeyTypeOf<E>::tuple(std::move(elements)));
  }

  // Used for total dictionary placeholders and for decision variables with dictionary keys, so
  // both accept the same key types.
  Result<model::TotalDictKeySpec, DecodeError> total_dict(const s::DictSpec& spec) {
    return dict_spec<model::TotalKeyElement>(spec, "TotalDict", [&](const s::KeyType& k) { return total_key(k); });
  }

  // Nests as deep as the tuples the decoder let through, at most 50 levels.
  Result<model::PlaceholderDtype, DecodeError> data_type(const s::DataType& d) {
    using R = Result<model::PlaceholderDtype, DecodeError>;
    return std::visit(
        Overloaded{
            [](std::monostate) -> R { return err(missing("dtype", "DataType")); },
            [](std::int32_t kind) -> R {
              // An unspecified kind is told apart from an undefined one: 0 gives
              // UnspecifiedVariant, while -1 or 5 makes the message malformed.
              // decode_decision_var, by contrast, reports both cases as unspecified.
              switch (kind) {
                case 0: return err(DecodeError{dec::UnspecifiedVariant{"kind", "ScalarKind"}});
                case 1: return model::PlaceholderDtype::scalar(ast::ScalarKind::Float);
                case 2: return model::PlaceholderDtype::scalar(ast::ScalarKind::Integer);
                case 3: return model::PlaceholderDtype::scalar(ast::ScalarKind::Binary);
                case 4: return model::PlaceholderDtype::scalar(ast::ScalarKind::Natural);
                default: return err(DecodeError{dec::InvalidProtobufMessage{}});
              }
            },
            [&](const s::DataTypeTuple& t) -> R {
              std::vector<model::PlaceholderDtype> components;
              // Each nested tuple adds a level of recursion, so the nesting limit noted above also
              // bounds the stack used here. An empty list gives a tuple without components.
              for (const s::DataType& c : t.types) components.push_back(CORVANE_TRY(data_type(c)));
              return model::PlaceholderDtype::tuple(std::move(components));
            },
            [&](const s::Expr& e) -> R { return model::PlaceholderDtype::range_nat(CORVANE_TRY(natural(e))); },
            [&](const s::CategoryLabelRef& r) -> R {
              if (!r.label) return err(missing("label", "Placeholder.DataType.CategoryLabel"));
              return model::PlaceholderDtype::category_label(CORVANE_TRY(declared_label(*r.label)));
            },
        },
        d.dtype);
  }

  // Reads an array's dimension count, jagged flag and optional shape. With ndim 2 and the shape
  // expressions N and an empty message, the result holds N checked as a static natural, then
  // nullopt for the open axis.
  Result<model::PlaceholderRepr, DecodeError> array_repr(const std::string& name, const s::PlaceholderArrayRepr& a) {
    if (!a.ndim) return err(missing("repr.ndim", "Placeholder"));
    if (!a.jagged) return err(missing("repr.jagged", "Placeholder"));
    // The model makes one axis per dimension; a huge count is refused
    // before anything is made.
    if (!budget.charge(*a.ndim)) return err(DecodeError{dec::InvalidProtobufMessage{}});
    model::PlaceholderRepr::Array array{ast::Located<std::uint64_t>(*a.ndim), std::nullopt, *a.jagged};
    // No shape expressions means that no shape was stated, which is valid for any ndim. The shape
    // stays nullopt, which differs from a shape whose axes are all open.
    if (a.shape_exprs.empty()) return model::PlaceholderRepr{std::move(array)};
    std::vector<model::ShapeEntry> entries;
    for (const s::Expr& e : a.shape_exprs) {
      // The empty message has to be recognised before expr() is called, since its root id 0 would
      // point into an empty node list.
      entries.push_back(is_empty_expr(e) ? model::ShapeEntry::open() : model::ShapeEntry::of(CORVANE_TRY(expr(e))));
    }
    // Compared before any length is checked, so a wrong count wins over a bad entry: ndim 3 with
    // two expressions fails here even if one of them is no static natural.
    if (entries.size() != *a.ndim) {
      return err(DecodeError::from_model_error(model::ModelError{
          model::me::InconsistentDimensionAndShape{Symbol::intern(name), static_cast<std::size_t>(*a.ndim), entries}}));
    }
    std::vector<model::PlaceholderShapeEntry> shape;
    for (const model::ShapeEntry& entry : entries) {
      if (entry.is_open()) {
        // An open axis still takes its place, so the position in `shape` remains the axis number.
        shape.emplace_back(std::nullopt);
        continue;
      }
      auto checked = model::check_static_natural(ctx, *entry.length);
      if (!checked.ok()) return err(error_drop_call_stack(std::move(checked).error()));
      shape.emplace_back(std::move(checked).value());
    }
    array.shape = ast::Located<std::vector<model::PlaceholderShapeEntry>>(std::move(shape));
    return model::PlaceholderRepr{std::move(array)};
  }
};

}  // namespace deserialize_parameters_impl

// Typing and namespace errors are unwrapped from the model error and passed on without its frames;
// any other error is handed over whole, frames included. The pointers found by get_if look into
// `e`, so it may be moved only once both tests have failed.
DecodeError lift_model_error(model::ModelErrorWithStack e) {
  using namespace deserialize_parameters_impl;
  if (auto* t = std::get_if<model::me::TypeError>(&e.error.v)) {
    return DecodeError{dec::TypeError{std::make_shared<const typing::TypeError>(std::move(t->error))}};
  }
  if (auto* n = std::get_if<model::me::Namespace>(&e.error.v)) return DecodeError::from_namespace_error(std::move(n->error));
  return DecodeError::from_model_error(std::move(e));
}

// Checks the name first, then reads the whole representation, then the element type. A placeholder
// with faults in both of the latter therefore reports the one in its representation.
Result<model::Placeholder, DecodeError> decode_placeholder(const model::Namespace& ns, const schema::Placeholder& p,
                                                           ReadBudget& budget) {
  using namespace deserialize_parameters_impl;
  Reader r(ns, budget);
  if (!p.name) return err(missing("name", "Placeholder"));
  if (std::holds_alternative<std::monostate>(p.repr)) return err(missing("repr", "Placeholder"));
  auto read_repr = [&]() -> Result<model::PlaceholderRepr, DecodeError> {
    if (const auto* a = std::get_if<s::PlaceholderArrayRepr>(&p.repr)) return r.array_repr(*p.name, *a);
    if (const auto* t = std::get_if<s::TotalDict>(&p.repr)) {
      return model::PlaceholderRepr{model::PlaceholderRepr::TotalDict{CORVANE_TRY(r.total_dict(t->spec))}};
    }
    // The unset case was refused above and the other two have returned, which leaves PartialDict
    // for std::get.
    const auto& partial = std::get<s::PartialDict>(p.repr);
    auto spec = CORVANE_TRY(r.dict_spec<model::PartialKeyElement>(partial.spec, "PartialDict",
                                                                  [&](const s::KeyType& k) { return r.partial_key(k); }));
    return model::PlaceholderRepr{model::PlaceholderRepr::PartialDict{std::move(spec)}};
  };
  model::PlaceholderRepr repr = CORVANE_TRY(read_repr());
  if (!p.dtype) return err(missing("dtype", "Placeholder"));
  // Tested here so that the error names the placeholder's own field; the unset case inside
  // data_type is then met only by components of a tuple.
  if (std::holds_alternative<std::monostate>(p.dtype->dtype)) return err(missing("dtype.dtype", "Placeholder"));
  model::PlaceholderDtype dtype = CORVANE_TRY(r.data_type(*p.dtype));
  return model::Placeholder{Symbol::intern(*p.name), std::move(repr), std::move(dtype), p.description, p.custom_latex};
}

// Reads the kind, name, dimensions or keys, and both bounds in that order, all on one budget, then
// lets new_decision_variable build the variable from the parts.
Result<model::DecisionVariable, DecodeError> decode_decision_var(const model::Namespace& ns, const schema::DecisionVar& d,
                                                                 ReadBudget& budget) {
  using namespace deserialize_parameters_impl;
  Reader r(ns, budget);
  // Values the enumeration does not define count as unspecified.
  if (d.kind < 1 || d.kind > 5) return err(DecodeError{dec::UnspecifiedVariant{"kind", "DecisionVar"}});
  // Shifts the message's 1 to 5 onto the model's 0 to 4, so DecisionVarKind must keep the order of
  // the message's enumeration.
  const auto kind = static_cast<model::DecisionVarKind>(d.kind - 1);
  if (!d.name) return err(missing("name", "DecisionVar"));
  // At most one of `shape` and `keys` is set. An array representation without dimensions leaves
  // both empty.
  std::optional<model::ShapeSpec> shape;
  std::optional<model::TotalDictKeySpec> keys;
  if (std::holds_alternative<std::monostate>(d.repr)) return err(missing("repr", "DecisionVar"));
  if (const auto* a = std::get_if<s::DecisionVarArrayRepr>(&d.repr)) {
    std::vector<ast::LExpr> dims;
    for (const s::Expr& e : a->shapes) dims.push_back(CORVANE_TRY(r.expr(e)));
    if (!dims.empty()) {
      auto checked = model::shape_spec_from_exprs(r.ctx, ast::Located<std::vector<ast::LExpr>>(std::move(dims)));
      if (!checked.ok()) return err(lift_model_error(std::move(checked).error()));
      shape = std::move(checked).value();
    }
  } else {
    keys = CORVANE_TRY(r.total_dict(std::get<s::TotalDict>(d.repr).spec));
  }
  if (!d.lower_bound) return err(missing("lower_bound", "DecisionVar"));
  ast::LExpr lower = CORVANE_TRY(r.expr(*d.lower_bound));
  if (!d.upper_bound) return err(missing("upper_bound", "DecisionVar"));
  ast::LExpr upper = CORVANE_TRY(r.expr(*d.upper_bound));
  // The bounds have only been examined for structure so far. An error of the constructor goes
  // through lift_model_error, so a typing error inside it surfaces as a decode TypeError.
  auto built = model::new_decision_variable(r.ctx, *d.name, kind, std::move(shape), std::move(keys), lower, upper,
                                            d.custom_latex, d.description);
  if (!built.ok()) return err(lift_model_error(std::move(built).error()));
  return std::move(built).value();
}

}  // namespace corvane::protobuf
