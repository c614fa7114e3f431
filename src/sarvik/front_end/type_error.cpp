// Messages and debug forms of type errors.
#include "sarvik/front_end/type_error.h"

#include <fmt/format.h>

#include "support/internal_error.h"
#include "support/print_quote.h"

namespace sarvik {

namespace {

// Builds type errors and renders them as a user message or a debug form. The static factories are
// the way in, as the constructor from a kind is private; each fills just the fields its kind uses,
// and both renderers switch on the kind and read those fields unchecked. A factory and the two
// switches therefore have to agree on what a kind carries. This table is indexed by the kind's
// number, so its entries must stand in the order of the enumeration.
constexpr const char* kTypeErrorNames[] = {
    "Arity",          "Mismatch",          "Unbound",          "Ungrounded",
    "UndefinedSort",  "UnboundFunction",   "ProveExistsRequiresConstructor",
    "FunctionAlreadyBound", "SortAlreadyBound", "PrimitiveAlreadyBound", "FunctionTypeMismatch",
    "PresortNotFound", "InferenceFailure", "AlreadyDefined", "ConstructorOutputNotSort",
    "LookupInRuleDisallowed", "SetConstructorDisallowed", "AllAlternativeFailed", "NonEqsortUnion",
    "NonUnionableSort", "TermConstructorNoInputs", "NonGlobalPrefixed", "GlobalMissingPrefix",
};

// Gives the comma-separated names for the user message: sorts i64 and String become "i64, String",
// and an empty list becomes an empty string.
std::string type_error_join(const std::vector<SortPtr>& sorts) {
  std::string out;
  for (std::size_t i = 0; i < sorts.size(); ++i) {
    if (i > 0) out += ", ";
    out += sorts[i]->name();
  }
  return out;
}

// Unlike the joined names above, this keeps brackets around the list, so an empty one still shows
// as "[]".
std::string type_error_debug_sorts(const std::vector<SortPtr>& sorts) {
  std::string out = "[";
  for (std::size_t i = 0; i < sorts.size(); ++i) {
    if (i > 0) out += ", ";
    out += sorts[i]->debug_string();
  }
  return out + "]";
}

}  // namespace

TypeError TypeError::arity(Expr expr, std::size_t expected) {
  TypeError e(Kind::Arity);
  // The expression also supplies the location: to_string takes the span from it, and span_ keeps
  // its default.
  e.expr_ = std::move(expr);
  e.expected_ = expected;
  return e;
}

TypeError TypeError::mismatch(Expr expr, SortPtr expected, SortPtr actual) {
  TypeError e(Kind::Mismatch);
  e.expr_ = std::move(expr);
  // The order matters, because both renderers read index 0 as the expected sort and index 1 as the
  // actual one.
  e.sorts_ = {std::move(expected), std::move(actual)};
  return e;
}

TypeError TypeError::named(Kind kind, std::string name, Span span) {
  // Lists the kinds that need other fields, since an error of such a kind without them would make
  // the renderers read an empty expr_ or sorts_. The default accepts the rest, so a new kind that
  // carries anything but a name and a span must be added to the cases here.
  switch (kind) {
    case Kind::Arity:
    case Kind::Mismatch:
    case Kind::FunctionTypeMismatch:
    case Kind::InferenceFailure:
    case Kind::AllAlternativeFailed:
    case Kind::NonEqsortUnion:
    case Kind::NonUnionableSort:
      throw corvane::InternalError(fmt::format("the type error {} carries no name and span",
                                               kTypeErrorNames[static_cast<int>(kind)]));
    default:
      break;
  }
  TypeError e(kind);
  e.name_ = std::move(name);
  e.span_ = std::move(span);
  return e;
}

TypeError TypeError::function_type_mismatch(SortPtr expected_output, std::vector<SortPtr> expected_inputs,
                                            SortPtr actual_output, std::vector<SortPtr> actual_inputs) {
  TypeError e(Kind::FunctionTypeMismatch);
  // Only the two outputs go into sorts_, expected first. The inputs need lists of their own
  // because the two sides may differ in length.
  e.sorts_ = {std::move(expected_output), std::move(actual_output)};
  e.expected_inputs_ = std::move(expected_inputs);
  e.actual_inputs_ = std::move(actual_inputs);
  return e;
}

TypeError TypeError::inference_failure(Expr expr) {
  TypeError e(Kind::InferenceFailure);
  e.expr_ = std::move(expr);
  return e;
}

TypeError TypeError::all_alternative_failed(std::vector<TypeError> errors) {
  TypeError e(Kind::AllAlternativeFailed);
  e.errors_ = std::move(errors);
  return e;
}

TypeError TypeError::sort_union(Kind kind, SortPtr sort, Span span) {
  // These two kinds share one layout, a single sort and a span. Another kind is refused because
  // its renderer would look for fields that are not set here.
  if (kind != Kind::NonEqsortUnion && kind != Kind::NonUnionableSort) {
    throw corvane::InternalError("a sort-union type error of another kind");
  }
  TypeError e(kind);
  e.sorts_ = {std::move(sort)};
  e.span_ = std::move(span);
  return e;
}

std::string TypeError::to_string() const {
  // Prefers the expression's span, as the kinds built from an expression leave span_ at its
  // default. For a function type mismatch or a list of failed alternatives neither is set, and
  // their cases below do not use this text.
  const std::string at = expr_ ? expr_->span().to_string() : span_.to_string();
  switch (kind_) {
    case Kind::Arity:
      return fmt::format("{}\nArity mismatch, expected {} args: {}", at, expected_, expr_->to_string());
    case Kind::Mismatch:
      return fmt::format("{}\n Expect expression {} to have type {}, but get type {}", at, expr_->to_string(),
                         sorts_[0]->name(), sorts_[1]->name());
    case Kind::Unbound:
      return fmt::format("{}\nUnbound symbol {}", at, name_);
    case Kind::Ungrounded:
      return fmt::format("{}\nVariable {} is ungrounded", at, name_);
    case Kind::UndefinedSort:
      return fmt::format("{}\nUndefined sort {}", at, name_);
    case Kind::UnboundFunction:
      return fmt::format("{}\nUnbound function {}", at, name_);
    case Kind::ProveExistsRequiresConstructor:
      return fmt::format("{}\nprove-exists requires constructor function, but {} is not a constructor", at, name_);
    case Kind::FunctionAlreadyBound:
      return fmt::format("{}\nFunction already bound {}", at, name_);
    case Kind::SortAlreadyBound:
      return fmt::format("{}\nSort {} already declared.", at, name_);
    case Kind::PrimitiveAlreadyBound:
      return fmt::format("{}\nPrimitive {} already declared.", at, name_);
    case Kind::FunctionTypeMismatch:
      return fmt::format("Function type mismatch: expected {} => {}, actual {} => {}", type_error_join(expected_inputs_),
                         sorts_[0]->name(), type_error_join(actual_inputs_), sorts_[1]->name());
    case Kind::PresortNotFound:
      return fmt::format("{}\nPresort {} not found.", at, name_);
    case Kind::InferenceFailure:
      return fmt::format("{}\nFailed to infer a type for: {}", at, expr_->to_string());
    case Kind::AlreadyDefined:
      return fmt::format("{}\nVariable {} was already defined", at, name_);
    case Kind::ConstructorOutputNotSort:
      return fmt::format("{}\nThe output type of constructor function {} must be sort", at, name_);
    case Kind::LookupInRuleDisallowed:
      return fmt::format("{}\nValue lookup of non-constructor function {} in rule is disallowed.", at, name_);
    case Kind::SetConstructorDisallowed:
      return fmt::format("{}\nCannot set constructor {}. Use `union` instead or declare {} as a function.", at, name_,
                         name_);
    case Kind::AllAlternativeFailed: {
      // Each inner message on its own entry, indented by two blanks, so one
      // error's last line never runs into the next.
      std::string out = "All alternative definitions considered failed\n";
      // Calls itself for nested errors, so an alternative that failed with its own list is written
      // out in full. The message ends with a line feed, and with no inner errors just the heading
      // remains.
      for (const TypeError& inner : errors_) out += "  " + inner.to_string() + "\n";
      return out;
    }
    case Kind::NonEqsortUnion:
      return fmt::format("{}\nCannot union values of sort {}", at, sorts_[0]->name());
    case Kind::NonUnionableSort:
      return fmt::format("{}\nCannot union values of sort {} because it is marked as non-unionable (e.g. from a relation)",
                         at, sorts_[0]->name());
    case Kind::TermConstructorNoInputs:
      return fmt::format("{}\nView table {} with :term-constructor must have at least one input (the e-class).", at,
                         name_);
    case Kind::NonGlobalPrefixed:
      return fmt::format("{}\nNon-global variable `{}` must not start with `{}`.", at, name_, "$");
    case Kind::GlobalMissingPrefix:
      return fmt::format("{}\nGlobal `{}` must start with `{}`.", at, name_, "$");
  }
  // Reached only if the kind holds a value outside the enumeration; the message is then empty.
  return {};
}

std::string TypeError::debug_string() const {
  // The kind's number picks the name: Arity is 0 and gives the first entry, Unbound is 2 and gives
  // the third. A kind inserted in the enumeration but not here would shift the names after it.
  const std::string kind = kTypeErrorNames[static_cast<int>(kind_)];
  switch (kind_) {
    case Kind::Arity:
      return kind + " { expr: " + expr_->debug_string() + ", expected: " + std::to_string(expected_) + " }";
    case Kind::Mismatch:
      return kind + " { expr: " + expr_->debug_string() + ", expected: " + sorts_[0]->debug_string() +
             ", actual: " + sorts_[1]->debug_string() + " }";
    case Kind::FunctionTypeMismatch:
      return kind + "(" + sorts_[0]->debug_string() + ", " + type_error_debug_sorts(expected_inputs_) + ", " +
             sorts_[1]->debug_string() + ", " + type_error_debug_sorts(actual_inputs_) + ")";
    case Kind::InferenceFailure:
      return kind + "(" + expr_->debug_string() + ")";
    case Kind::AllAlternativeFailed: {
      std::string out = kind + "([";
      for (std::size_t i = 0; i < errors_.size(); ++i) {
        if (i > 0) out += ", ";
        out += errors_[i].debug_string();
      }
      return out + "])";
    }
    case Kind::NonEqsortUnion:
    case Kind::NonUnionableSort:
      // These kinds have a sort where the default form prints name_, which sort_union leaves
      // empty, so they need their own case.
      return kind + "(" + sorts_[0]->debug_string() + ", " + span_.debug_string() + ")";
    // The two prefix kinds print named fields in braces, while the other kinds with a name and a
    // span use the positional form of the default.
    case Kind::NonGlobalPrefixed:
    case Kind::GlobalMissingPrefix:
      return kind + " { name: " + corvane::quoted(name_) + ", span: " + span_.debug_string() + " }";
    // Takes the remaining kinds, which named() builds. A new kind without a name lands here too
    // unless it gets its own case.
    default:
      return kind + "(" + corvane::quoted(name_) + ", " + span_.debug_string() + ")";
  }
}

std::string fmt_type_error_list(const std::vector<TypeError>& errors, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    // The separator goes between messages only: three errors get two, and an empty list gives an
    // empty string. A list of failed alternatives already ends in a line feed, so a line feed as
    // separator leaves a blank line after it.
    if (i > 0) out += separator;
    out += errors[i].to_string();
  }
  return out;
}

}  // namespace sarvik
