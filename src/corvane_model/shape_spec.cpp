// Converting shape arguments of array parameters.
#include "corvane_model/shape_spec.h"

#include "corvane_ast/builders.h"
#include "corvane_ast/printer.h"
#include "corvane_model/key_types.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {

namespace {

// True for no components at all, so an empty tuple passes as a shape with zero axes.
bool all_static_naturals(const std::vector<ast::LType>& components) {
  const ast::Type natural = typing::scalar(ast::Stage::Static, ast::ScalarKind::Natural);
  for (const auto& c : components) {
    if (!typing::is_subtype(c.inner, natural)) return false;
  }
  return true;
}

}  // namespace

Result<std::vector<StaticNaturalExpression>, ModelErrorWithStack> check_natural_dims(
    typing::TypingContext& ctx, const std::vector<ast::LExpr>& exprs) {
  std::vector<StaticNaturalExpression> out;
  out.reserve(exprs.size());
  for (const ast::LExpr& e : exprs) {
    // The first failing expression ends the loop, and the lengths checked before it are dropped.
    auto checked = check_static_natural(ctx, e);
    if (!checked.ok()) return err(from_typing_error(std::move(checked).error()));
    out.push_back(std::move(checked).value());
  }
  return out;
}

Result<std::vector<StaticNaturalExpression>, ModelErrorWithStack> tuple_shape_dims(const ast::LExpr& typed_shape,
                                                                                   ast::SrcSpan shape_span) {
  // Requires a tuple-typed expression; `shape_spec_from_exprs` establishes that before calling.
  const auto& components = typing::type_of(typed_shape).as<ast::ty::Tuple>().components;
  std::vector<StaticNaturalExpression> out;
  out.reserve(components.size());
  for (std::size_t i = 0; i < components.size(); ++i) {
    auto component = typed_tuple_component(typed_shape, i, shape_span);
    if (!component.ok()) return err(from_typing_error(std::move(component).error()));
    // Each component is checked again here, so a caller that has tested nothing but the tuple type
    // gets an error for a component that is no static natural.
    auto natural = StaticNaturalExpression::from_typed(std::move(component).value());
    if (!natural.ok()) return err(from_typing_error(std::move(natural).error()));
    out.push_back(std::move(natural).value());
  }
  return out;
}

Result<ShapeSpec, ModelErrorWithStack> shape_spec_from_exprs(typing::TypingContext& ctx,
                                                             const ast::Located<std::vector<ast::LExpr>>& shape) {
  // Only a list of exactly one expression is ambiguous between one axis length and a whole shape.
  // An empty list gives zero axes, and `[2, 3]` gives two, each checked by itself.
  if (shape.inner.size() != 1) {
    return ShapeSpec(CORVANE_TRY(check_natural_dims(ctx, shape.inner)), shape.src_span);
  }
  const ast::LExpr& e = shape.inner.front();
  // The plain reading comes first: `[n]` with a natural `n` is a single axis of length `n`.
  if (auto single = check_static_natural(ctx, e); single.ok()) {
    return ShapeSpec({std::move(single).value()}, shape.src_span);
  }
  // A failed check is not reported: the expression may still be a whole
  // shape (a tuple of naturals).
  auto typed = ctx.infer(e);
  // From here on the error describes the inference of the expression, not the failed attempt to
  // read it as a natural.
  if (!typed.ok()) return err(from_typing_error(std::move(typed).error()));
  const ast::LExpr& s = typed.value();
  const ast::Type& t = typing::type_of(s);
  // Testing all component types up front means that a tuple such as (natural, text) is reported as
  // a whole by the mismatch below, not through its second component. For `[(2, 3)]` this branch
  // gives two axes.
  if (const auto* tuple = t.dyn<ast::ty::Tuple>(); tuple && all_static_naturals(tuple->components)) {
    return ShapeSpec(CORVANE_TRY(tuple_shape_dims(s, shape.src_span)), shape.src_span);
  }
  return err(from_typing_error(typing::typing_error(typing::te::TypeMismatch{"a tensor shape", ast::display(t), e.src_span})));
}

Result<std::vector<PlaceholderShapeEntry>, ModelErrorWithStack> check_optional_shape_entries(
    typing::TypingContext& ctx, const std::vector<ShapeEntry>& entries) {
  std::vector<PlaceholderShapeEntry> out;
  out.reserve(entries.size());
  for (const ShapeEntry& entry : entries) {
    if (entry.is_open()) {
      // A default-constructed entry holds the open axis's place, so the result has one element per
      // input entry. `array_repr` depends on this when it takes the number of axes from its input
      // list.
      out.emplace_back();
      continue;
    }
    auto checked = check_static_natural(ctx, *entry.length);
    if (!checked.ok()) return err(from_typing_error(std::move(checked).error()));
    out.emplace_back(std::move(checked).value());
  }
  return out;
}

std::vector<ast::DimensionSpec> dims_from_exprs(const std::vector<ast::LExpr>& exprs) {
  return typing::shape_index_types(exprs);
}

// The subscripts are built without any typing. `expand_tuple_entry` passes the tuple's component
// count as `n`, which keeps each index in range; the lengths are checked afterwards by
// `check_optional_shape_entries`.
std::vector<ast::LExpr> expand_tuple_shape_entry(const ast::LExpr& e, std::uint64_t n) {
  std::vector<ast::LExpr> out;
  out.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    // For `n` = 2 this builds `e[0]` and `e[1]`; for `n` = 0 the loop does not run and the list is
    // empty. The cast is there because the literal is built from a signed integer.
    ast::LExpr sub = ast::make_subscript(e, ast::make_int(static_cast<std::int64_t>(i)));
    sub.src_span = ast::SrcSpan();
    out.push_back(std::move(sub));
  }
  return out;
}

}  // namespace corvane::model
