// Type error messages, numbers, codes and titles.
#include "corvane_typing/type_error.h"
#include "support/overloaded.h"

#include <fmt/format.h>

#include <array>

#include "corvane_ast/printer.h"

namespace corvane::typing {

namespace {

struct TypeErrorKindInfo {
  std::string_view name;
  bool internal;
  std::string_view title;
};

constexpr std::array<TypeErrorKindInfo, kTypeErrorKindCount> kTypeErrorKinds = {{
#define CORVANE_TYPE_ERROR(Name, Internal, Title) {#Name, Internal, Title},
#include "corvane_typing/type_errors.def"
}};

std::string shown(const ast::Type& t) { return ast::display(t); }
std::string shown(const ast::LType& t) { return ast::display(t.inner); }

// "{k1: v1, k2: v2}" in insertion order.
std::string dict_text(const ast::DictEntries& entries) {
  std::string s = "{";
  bool first = true;
  for (const auto& [k, v] : entries) {
    if (!first) s += ", ";
    first = false;
    s += ast::display(k.inner);
    s += ": ";
    s += ast::display(v.inner);
  }
  s += "}";
  return s;
}

}  // namespace

std::string_view type_error_kind_name(TypeErrorKind k) { return kTypeErrorKinds[static_cast<std::size_t>(k)].name; }
bool type_error_kind_is_internal(TypeErrorKind k) { return kTypeErrorKinds[static_cast<std::size_t>(k)].internal; }
std::string_view type_error_kind_title(TypeErrorKind k) { return kTypeErrorKinds[static_cast<std::size_t>(k)].title; }

TypeErrorKind TypeError::kind() const { return static_cast<TypeErrorKind>(v.index()); }
std::string_view TypeError::variant_name() const { return type_error_kind_name(kind()); }
bool TypeError::is_internal() const { return type_error_kind_is_internal(kind()); }
std::string_view TypeError::title() const { return type_error_kind_title(kind()); }

std::uint32_t TypeError::number() const {
  if (const auto* c = std::get_if<te::ConversionError>(&v)) return 500 + c->error.number();
  return static_cast<std::uint32_t>(v.index());
}

std::string TypeError::message() const {
  return std::visit(
      Overloaded{
          [](const te::DanglingBoundVar& x) {
            return fmt::format(
                "Internal error: dangling bound variable `bvar({})` remains in the expression during type checking.",
                x.bvar.binder_index);
          },
          [](const te::LenAtExceedsDimension& x) {
            return fmt::format("`len_at({})` is out of range: the array with shape {} has no axis {}", x.index,
                               display(x.shape), x.index);
          },
          [](const te::NonZeroLenAtJagged& x) {
            return fmt::format(
                "`len_at({})` is not allowed on a jagged array; only `len_at(0)` is supported.\n\n"
                "Possible fix: to get inner lengths, subscript the array first.",
                x.index);
          },
          [](const te::ShapeNotSupportedForJagged&) {
            return std::string(
                "Cannot call `.shape()` on jagged arrays.\n\n"
                "Possible fix: use `.len_at(0)` to get the length of the first dimension.");
          },
          [](const te::TypeMismatch& x) {
            return fmt::format("Could not match actual type `{}` with expected `{}`", x.actual, x.expected);
          },
          [](const te::UnboundVariable& x) {
            return fmt::format("Unbound variable `{}`.\n\nPossible fix: define it in the problem before using it.",
                               x.name.str());
          },
          [](const te::CouldNotInferType& x) {
            return fmt::format(
                "Could not infer the type of `{}`.\n\nPossible fix: use it in a context that determines its type "
                "(for example, apply the function to a concrete set or domain).",
                ast::display(x.expr.expr));
          },
          [](const te::CouldNotInferEmptyListType&) {
            return std::string(
                "Could not infer the element type of an empty list.\n\n"
                "Possible fix: annotate the expected type or use a non-empty list.");
          },
          [](const te::CouldNotInferEmptyDictType&) {
            return std::string(
                "Could not infer the key/value types of an empty dict.\n\n"
                "Possible fix: annotate the expected type or use a non-empty dict.");
          },
          [](const te::IncompatibleTypesForList& x) {
            return fmt::format(
                "Elements of the list `{}` have incompatible types `{}`; all elements must share a common type",
                display(x.expr), display(x.types));
          },
          [](const te::IncompatibleTypesForDict& x) {
            return fmt::format(
                "Entries of the dict `{}` have incompatible types `{}`.\n\n"
                "All keys and all values must share common types.",
                dict_text(x.expr), display(x.types));
          },
          [](const te::IncompatibleTypes& x) {
            return fmt::format("Incompatible types: `{}` and `{}`", shown(x.type1), shown(x.type2));
          },
          [](const te::ExpectedFunction& x) {
            // The arguments are listed from the last to be applied to the first.
            std::string applied;
            if (!x.arg_types.empty()) {
              applied = fmt::format(" applied to argument(s) of type `{}`",
                                    join_display(std::vector<ast::Type>(x.arg_types.rbegin(), x.arg_types.rend())));
            }
            return fmt::format(
                "Expected a function, but got {}{}.\n\n"
                "Possible fix: pass a function (e.g. a lambda), or remove the extra argument(s).",
                x.got, applied);
          },
          [](const te::ExpectedDict& x) {
            return fmt::format("Expected a dict type for `{}`, but got `{}`", ast::display(x.expression.inner),
                               shown(x.ty));
          },
          [](const te::InstanceNotFound& x) {
            return fmt::format("`{}` is not supported for type `{}`", x.kind, shown(x.type_));
          },
          [](const te::BinaryInstanceNotFound& x) {
            return fmt::format("`{}` is not supported between types `{}` and `{}`", x.kind, shown(x.type1), shown(x.type2));
          },
          [](const te::InvalidDimension& x) {
            return fmt::format("Invalid dimension: expected {} not involving decision variables, but got `{}`",
                               x.expected, shown(x.dim));
          },
          [](const te::NotSubscriptable& x) {
            return fmt::format(
                "An expression of type `{}` cannot be subscripted.\n\n"
                "Only tensors, jagged arrays, tuples, and dicts support subscripts.",
                shown(x.type_));
          },
          [](const te::DimensionMismatch& x) {
            return fmt::format(
                "Too many subscripts: the array has {} dimension(s) (shape `[{}]`), but {} subscript(s) were given "
                "(types: `{}`).\n\nPossible fix: give the array at most one subscript per dimension.",
                x.shape.items.size(), display(x.shape), x.subscript.items.size(), display(x.subscript));
          },
          [](const te::FirstDimensionMismatch& x) {
            return fmt::format("The tensor literal must have {} element(s) along its first dimension, but has {}",
                               x.expected, x.actual);
          },
          [](const te::InvalidAxis& x) {
            return fmt::format("Invalid axis {}: the array has only {} dimension(s)", x.axis, x.ndim);
          },
          [](const te::DuplicateAxis& x) { return fmt::format("Axis {} is specified more than once", x.axis); },
          [](const te::Impossible& x) { return fmt::format("Internal error: {}.", x.message); },
          [](const te::CouldNotInferFunction& x) {
            return fmt::format(
                "Internal error: could not infer the function supertype of `{} -> {}` because no information "
                "about the argument type is available.",
                shown(x.domain), shown(x.codomain));
          },
          [](const te::DanglingFVarInPattern& x) {
            return fmt::format("Internal error: dangling free variable `{}` found in pattern `{}`.", x.name.str(),
                               ast::display(x.pattern.inner));
          },
          [](const te::ConversionError& x) { return x.error.message(); },
      },
      v);
}

}  // namespace corvane::typing
