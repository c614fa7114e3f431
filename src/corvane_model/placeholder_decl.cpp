// Declaring placeholders in a namespace.
#include "corvane_model/placeholder_decl.h"

#include <algorithm>

#include "corvane_model/shape_spec.h"
#include "corvane_typing/typing_context.h"
#include "support/overloaded.h"

namespace corvane::model {

namespace {

// Turns the arguments of a placeholder declaration into an entry of the namespace.
// convert_dtype_annotation reduces the annotation to a PlaceholderDtype by recursion, and
// new_placeholder takes an element type already in that form and adds the axes. Names resolve
// through a typing context: the first function uses its caller's, the second builds one from the
// namespace. Insertion is the last step that can fail, so an early error return leaves the
// namespace as it was.
std::vector<Symbol> labels_by_symbol(const Namespace& ns) {
  std::vector<Symbol> labels;
  labels.reserve(ns.category_labels().size());
  for (const auto& [name, label] : ns.category_labels()) labels.push_back(name);
  std::sort(labels.begin(), labels.end());
  return labels;
}

}  // namespace

Result<PlaceholderDtype, ModelErrorWithStack> convert_dtype_annotation(DtypeAnnotation annotation,
                                                                       typing::TypingContext& ctx,
                                                                       const Namespace& ns) {
  // Visits the by-value parameter as an lvalue, so bounds and tuple components can be moved out of
  // it. Dict and Pair hold pointers to const, so their part is copied, and that pointer must be
  // set.
  return std::visit(
      Overloaded{
          [](ast::ScalarKind k) -> Result<PlaceholderDtype, ModelErrorWithStack> { return PlaceholderDtype::scalar(k); },
          [&](DtypeAnnotation::CategoryLabel& c) -> Result<PlaceholderDtype, ModelErrorWithStack> {
            // Membership is asked of ctx but the error lists the labels of ns, so both must
            // describe the same namespace.
            if (ctx.has_category_label(c.name)) return PlaceholderDtype::category_label(c.name);
            return err(from_namespace_error(NamespaceError{nse::UndefinedCategoryLabel{c.name, labels_by_symbol(ns)}}));
          },
          [&](DtypeAnnotation::Bound& b) -> Result<PlaceholderDtype, ModelErrorWithStack> {
            auto bound = check_static_natural(ctx, b.upper_bound);
            if (!bound.ok()) return err(from_typing_error(std::move(bound).error()));
            return PlaceholderDtype::range_nat(std::move(bound).value());
          },
          [&](DtypeAnnotation::Tuple& t) -> Result<PlaceholderDtype, ModelErrorWithStack> {
            std::vector<PlaceholderDtype> components;
            components.reserve(t.components.size());
            for (auto& c : t.components) {
              // The first failing component ends the whole conversion, and those already converted
              // are dropped.
              components.push_back(CORVANE_TRY(convert_dtype_annotation(std::move(c), ctx, ns)));
            }
            return PlaceholderDtype::tuple(std::move(components));
          },
          [&](DtypeAnnotation::Dict& d) { return convert_dtype_annotation(*d.value, ctx, ns); },
          [&](DtypeAnnotation::Pair& p) { return convert_dtype_annotation(*p.second, ctx, ns); },
      },
      annotation.v);
}

Result<Placeholder, ModelErrorWithStack> new_placeholder(Namespace& ns, std::string name,
                                                         std::optional<std::uint64_t> ndim,
                                                         std::optional<std::vector<ShapeEntry>> shape,
                                                         PlaceholderDtype dtype, bool jagged,
                                                         std::optional<std::string> custom_latex,
                                                         std::optional<std::string> description, ast::SrcSpan span) {
  // Built before the insertion, so a shape entry can't refer to the placeholder being declared.
  typing::TypingContext ctx = typing_context_from_namespace(ns);
  const Symbol symbol = Symbol::intern(name);
  // Compared only when both are given: ndim 2 with three entries fails here, before an entry is
  // checked.
  if (ndim && shape && shape->size() != *ndim) {
    return err(model_error(me::InconsistentDimensionAndShape{symbol, static_cast<std::size_t>(*ndim), *shape}));
  }
  PlaceholderRepr::Array array;
  array.jagged = jagged;
  if (shape) {
    // The shape decides ndim: two entries give 2, an empty shape gives 0.
    array.ndim = ast::Located<std::uint64_t>(shape->size());
    array.shape = ast::Located<std::vector<PlaceholderShapeEntry>>(CORVANE_TRY(check_optional_shape_entries(ctx, *shape)));
  } else {
    array.ndim = ast::Located<std::uint64_t>(ndim.value_or(0));
  }
  Placeholder placeholder{symbol, PlaceholderRepr{std::move(array)}, std::move(dtype), std::move(description),
                          std::move(custom_latex)};
  // Enters a copy, because the placeholder is also returned.
  auto inserted = ns.insert_placeholder(ast::Located<Placeholder>(placeholder, span));
  if (!inserted.ok()) return err(from_namespace_error(std::move(inserted).error()));
  return placeholder;
}

}  // namespace corvane::model
