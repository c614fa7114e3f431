// Interpreting shape-or-keys arguments of parameters.
#include "corvane_model/shape_argument.h"

#include "corvane_model/key_types.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {

namespace {

// A subtype test, not equality, so types narrower than a static natural qualify as well.
bool is_static_natural(const ast::Type& t) {
  return typing::is_subtype(t, typing::scalar(ast::Stage::Static, ast::ScalarKind::Natural));
}

// The index entry of one tuple component, or nothing.
std::optional<PartialKeyElement> index_entry(const ast::LExpr& component) {
  const ast::Type& t = typing::type_of(component);
  // Tested first because a natural component is read as the bound of an index range, whereas the
  // conversion at the end looks at the type alone.
  if (is_static_natural(t)) return PartialKeyElement{key::RangeNat{StaticNaturalExpression::trusted(component)}};
  // A set counts only when its elements are category labels; any other set ends the attempt here
  // and never reaches the general conversion.
  if (const auto* set = t.dyn<ast::ty::Set>()) {
    if (const auto* label = set->element.inner.dyn<ast::ty::CategoryLabel>()) {
      return PartialKeyElement{key::CategoryLabel{label->name.inner}};
    }
    return std::nullopt;
  }
  // The reason for a refusal is dropped, as the callers only need to know that the component is no
  // index entry.
  auto element = partial_key_element_from_type(t);
  if (!element.ok()) return std::nullopt;
  return std::move(element).value();
}

}  // namespace

std::optional<ast::LExpr> check_shape_expr(ast::LExpr typed) {
  const auto* tensor = typing::type_of(typed).dyn<ast::ty::Tensor>();
  if (!tensor || tensor->spec.ndim() != 1 || !is_static_natural(tensor->spec.element.inner)) return std::nullopt;
  return typed;
}

std::optional<std::vector<PartialKeyElement>> tuple_dimensions(const ast::LExpr& typed) {
  // The expression must already be known to have a tuple type; `interpret_shape_argument` tests
  // this before calling.
  const auto& components = typing::type_of(typed).as<ast::ty::Tuple>().components;
  const auto* literal = typed.inner.dyn<ast::node::Tuple>();
  std::vector<PartialKeyElement> out;
  out.reserve(components.size());
  for (std::size_t i = 0; i < components.size(); ++i) {
    // A tuple literal's own components keep their spans; other tuples are
    // taken apart by subscripts.
    std::optional<ast::LExpr> component;
    if (literal) {
      component = literal->components[i];
    } else if (auto sub = typed_tuple_component(typed, i, ast::SrcSpan()); sub.ok()) {
      component = std::move(sub).value();
    }
    // One unusable component discards the entries gathered so far, so the result is either
    // complete or absent.
    if (!component) return std::nullopt;
    auto entry = index_entry(*component);
    if (!entry) return std::nullopt;
    out.push_back(std::move(*entry));
  }
  return out;
}

Result<std::vector<ast::LExpr>, ModelErrorWithStack> split_tuple_components(const ast::LExpr& typed) {
  const std::size_t n = typing::type_of(typed).as<ast::ty::Tuple>().components.size();
  std::vector<ast::LExpr> out;
  for (std::size_t i = 0; i < n; ++i) {
    auto component = typed_tuple_component(typed, i, ast::SrcSpan());
    if (!component.ok()) return err(from_typing_error(std::move(component).error()));
    // Components that are not naturals are skipped without error, so the result can be shorter
    // than the tuple: for types (natural, text, natural) it holds `e[0]` and `e[2]`.
    if (is_static_natural(typing::type_of(component.value()))) out.push_back(std::move(component).value());
  }
  return out;
}

Result<ShapeArgument, ModelErrorWithStack> interpret_shape_argument(typing::TypingContext& ctx,
                                                                    const ast::LExpr& expr) {
  if (auto typed = ctx.infer(expr); typed.ok()) {
    // The typed form may be consumed by the shape attempt, which is why the key-set attempt below
    // starts again from `expr`.
    ast::LExpr e = std::move(typed).value();
    if (typing::type_of(e).is<ast::ty::Tuple>()) {
      // A tuple with an unusable component is not tried as a shape expression; it falls through to
      // the key-set attempt.
      if (auto dims = tuple_dimensions(e)) return ShapeArgument{ShapeArgument::Dimensions{std::move(*dims)}};
    } else if (auto shape = check_shape_expr(std::move(e))) {
      return ShapeArgument{ShapeArgument::ShapeExpr{std::move(*shape)}};
    }
  }
  // Neither a shape nor dimensions: only the key-set attempt is reported.
  auto keys = DictKeyExpression::from_expression(ctx, expr);
  if (!keys.ok()) return err(from_typing_error(std::move(keys).error()));
  return ShapeArgument{ShapeArgument::Keys{std::move(keys).value()}};
}

Result<ShapeArgument, typing::ConversionError> bounded_shape_argument(ShapeArgument arg) {
  // Points into `arg`, so the loop below rewrites the entries in place.
  auto* dims = std::get_if<ShapeArgument::Dimensions>(&arg.v);
  if (!dims) return arg;
  for (auto& entry : dims->entries) {
    // The round trip keeps the element type of Dimensions while proving each entry bounded. The
    // first entry that cannot be converted ends the function with its error.
    entry = CORVANE_TRY(partial_key_element_to_total(std::move(entry))).to_partial();
  }
  return arg;
}

}  // namespace corvane::model
