// Declaring placeholders and decision variables on a problem: the checks
// run against the items declared so far, and the item is entered last.
#include <string>
#include <vector>

#include "corvane_model/decision_var_build.h"
#include "corvane_model/key_types.h"
#include "corvane_model/problem.h"
#include "corvane_model/shape_spec.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {
namespace {

// The given parameters of each group, in the order messages list them.
std::vector<std::string> given_dict_params(const PlaceholderArgs& a) {
  // Presence counts, not value: `partial_dict` set to false is still listed.
  std::vector<std::string> out;
  if (a.dict_keys) out.emplace_back("dict_keys");
  if (a.partial_dict) out.emplace_back("partial_dict");
  return out;
}

std::vector<std::string> given_array_params(const PlaceholderArgs& a) {
  std::vector<std::string> out;
  if (a.ndim) out.emplace_back("ndim");
  if (a.shape) out.emplace_back("shape");
  if (a.jagged) out.emplace_back("jagged");
  return out;
}

}  // namespace

std::optional<ModelErrorWithStack> placeholder_parameter_conflict(const PlaceholderArgs& a) {
  // `dict_keys` excludes every array parameter; without it, `ndim`, `shape` or `jagged` excludes
  // `partial_dict`. Since presence is what counts, `ndim` = 2 together with `partial_dict` = false
  // is a conflict, while `partial_dict` alone is not.
  const bool conflict = a.dict_keys ? (a.ndim || a.shape || a.jagged)
                        : (a.ndim || a.shape) ? a.partial_dict.has_value()
                                              : (a.jagged && a.partial_dict.has_value());
  if (!conflict) return std::nullopt;
  // Both lists name all the given parameters of their group, not just the first clashing pair.
  return model_error(
      me::ConflictingPlaceholderParameters{Symbol::intern(a.name), given_dict_params(a), given_array_params(a)});
}

namespace {

Result<PlaceholderRepr, ModelErrorWithStack> dict_repr(PartialDictKeySpec keys, bool partial) {
  // A partial dictionary takes the key specification as it is; a total one needs it converted, and
  // the conversion can refuse it.
  if (partial) return PlaceholderRepr{PlaceholderRepr::PartialDict{std::move(keys)}};
  auto total = partial_dict_key_spec_to_total(std::move(keys));
  if (!total.ok()) return err(from_conversion_error(std::move(total).error()));
  return PlaceholderRepr{PlaceholderRepr::TotalDict{std::move(total).value()}};
}

// A single expression entry of tuple type stands for one axis per component.
std::vector<ShapeEntry> expand_tuple_entry(typing::TypingContext& ctx, std::vector<ShapeEntry> entries) {
  // Only a lone entry with an expression can stand for several axes. A longer list, an empty one
  // or a single open entry is returned unchanged.
  if (entries.size() != 1 || !entries[0].length) return entries;
  auto typed = ctx.infer(*entries[0].length);
  // A failed inference is not reported here: the entry goes back untouched, and the checks in
  // `array_repr` deal with it.
  if (!typed.ok()) return entries;
  const auto* tuple = typing::type_of(typed.value()).dyn<ast::ty::Tuple>();
  if (!tuple) return entries;
  std::vector<ShapeEntry> out;
  // An entry `s` whose type is a tuple of three components becomes `s[0]`, `s[1]`, `s[2]`, so
  // three axes. Whether each is a natural is left to the later entry check.
  for (ast::LExpr& e : expand_tuple_shape_entry(*entries[0].length, tuple->components.size())) {
    out.push_back(ShapeEntry::of(std::move(e)));
  }
  return out;
}

Result<PlaceholderRepr, ModelErrorWithStack> array_repr(typing::TypingContext& ctx, const PlaceholderArgs& a) {
  if (!a.shape) {
    // Without a shape only the number of axes is known, and no lengths are recorded. With `ndim`
    // missing too, the result has zero axes.
    return PlaceholderRepr{PlaceholderRepr::Array{ast::Located<std::uint64_t>(a.ndim.value_or(0)), std::nullopt, a.jagged}};
  }
  std::vector<ShapeEntry> entries = expand_tuple_entry(ctx, *a.shape);
  // Compares against the count after expansion: a single three-component tuple agrees with `ndim`
  // = 3 and is refused with `ndim` = 1.
  if (a.ndim && *a.ndim != entries.size()) {
    return err(model_error(me::InconsistentDimensionAndShape{Symbol::intern(a.name), *a.ndim, std::move(entries)}));
  }
  auto checked = check_optional_shape_entries(ctx, entries);
  if (!checked.ok()) return err(std::move(checked).error());
  // The shape decides the number of axes; if `ndim` was given, it is equal to this by now.
  const std::uint64_t ndim = entries.size();
  return PlaceholderRepr{PlaceholderRepr::Array{ast::Located<std::uint64_t>(ndim),
                                                ast::Located<std::vector<PlaceholderShapeEntry>>(std::move(checked).value()),
                                                a.jagged}};
}

// Everything but the insertion; the typing context lives only here, so the
// namespace's type table is not shared when the placeholder is entered.
Result<Placeholder, ModelErrorWithStack> build_placeholder(const Namespace& ns, PlaceholderArgs a,
                                                           DtypeAnnotation dtype) {
  // Has to run before anything is moved out of `a`, since it reads the parameters and lists them
  // in its error. It also ensures that the branch taken below leaves no parameter of the other
  // group silently ignored.
  if (auto conflict = placeholder_parameter_conflict(a)) return err(std::move(*conflict));
  typing::TypingContext ctx = typing_context_from_namespace(ns);
  // Only `dict_keys` is moved out here; the name, description and latex are still needed further
  // down.
  Result<PlaceholderRepr, ModelErrorWithStack> repr =
      a.dict_keys ? dict_repr(std::move(*a.dict_keys), a.partial_dict.value_or(false)) : array_repr(ctx, a);
  if (!repr.ok()) return err(std::move(repr).error());
  const Symbol name = Symbol::intern(a.name);
  // Converted after the representation, so a bad shape or key set is reported ahead of a bad data
  // type.
  auto element = convert_dtype_annotation(std::move(dtype), ctx, ns);
  if (!element.ok()) return err(std::move(element).error());
  return Placeholder{name, std::move(repr).value(), std::move(element).value(), std::move(a.description),
                     std::move(a.latex)};
}

}  // namespace

Result<ast::Located<Placeholder>, ModelErrorWithStack> Problem::define_placeholder(PlaceholderArgs args,
                                                                                  DtypeAnnotation dtype,
                                                                                  ast::SrcSpan span) {
  // All checks finish before the insertion, so a failure here leaves the namespace untouched.
  auto built = build_placeholder(namespace_, std::move(args), std::move(dtype));
  if (!built.ok()) return err(std::move(built).error());
  ast::Located<Placeholder> placeholder(std::move(built).value(), span);
  // Passed without a move because the same placeholder is returned to the caller afterwards.
  auto inserted = namespace_.insert_placeholder(placeholder);
  if (!inserted.ok()) return err(from_namespace_error(std::move(inserted).error()));
  return placeholder;
}

Result<ast::Located<Placeholder>, ModelErrorWithStack> Problem::define_natural_placeholder(
    PlaceholderArgs args, std::optional<ast::LExpr> less_than, ast::SrcSpan span) {
  // A bound is expressed through the data type, so `less_than` becomes a Bound annotation and its
  // absence the plain natural kind. Everything else goes through `define_placeholder` and its
  // checks.
  DtypeAnnotation dtype = less_than ? DtypeAnnotation{DtypeAnnotation::Bound{std::move(*less_than)}}
                                    : DtypeAnnotation{ast::ScalarKind::Natural};
  return define_placeholder(std::move(args), std::move(dtype), span);
}

Result<ast::Located<DecisionVariable>, ModelErrorWithStack> Problem::define_decision_var(DecisionVarArgs args,
                                                                                        ast::SrcSpan span) {
  std::optional<ast::Located<std::vector<ast::LExpr>>> shape;
  // An absent shape stays absent, which keeps it distinct from a shape given as an empty list.
  if (args.shape) shape.emplace(std::move(*args.shape));
  // The lambda is called at once so that the typing context is destroyed before the insertion
  // below. As a plain local it would still be alive then and share the namespace's type table.
  auto built = [&] {
    typing::TypingContext ctx = typing_context_from_namespace(namespace_);
    return DecisionVar::build(ctx, std::move(args.name), args.kind, std::move(shape), std::move(args.dict_keys),
                              args.lower_bound, args.upper_bound, std::move(args.latex), std::move(args.description),
                              span);
  }();
  if (!built.ok()) return err(std::move(built).error());
  auto inserted = namespace_.insert_decision_var(built.value());
  if (!inserted.ok()) return err(from_namespace_error(std::move(inserted).error()));
  // Moved only now, after the insertion has read the variable.
  return std::move(built).value();
}

}  // namespace corvane::model
