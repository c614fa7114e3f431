// Catalogue entries of the typing family (TE 0-24) and of the conversion
// errors (TE 500-509). Titles and internal flags come from the typing
// layer's table; the templates name the fields of each variant.
#include <array>
#include <cstddef>
#include <utility>

#include "support/error_catalogue.h"

namespace corvane {
namespace {

// Builds two constant tables of entries and registers each element through a namespace-scope
// object. The typing table is joined by index from two sources: the templates written here and the
// names, flags and titles that the .def file expands to. The conversion entries are written out
// whole, since they have no such list. Everything up to the finished tables is computed at compile
// time; only the registrations at the end act at load. This count sizes both typing arrays and
// bounds the loop that joins them.
constexpr std::size_t kTypeCodes = 25;  // the 26th variant wraps a conversion error

// In the order of type_errors.def. ExpectedFunction's {arg_types} is the
// clause " applied to argument(s) of type `...`", empty without arguments.
constexpr std::array<std::string_view, kTypeCodes> kTypeTemplates = {
    "Internal error: dangling bound variable `bvar({bvar})` remains in the expression during type checking.",
    "`len_at({index})` is out of range: the array with shape {shape} has no axis {index}",
    "`len_at({index})` is not allowed on a jagged array; only `len_at(0)` is supported.\n\nPossible fix: to get "
    "inner lengths, subscript the array first.",
    "Cannot call `.shape()` on jagged arrays.\n\nPossible fix: use `.len_at(0)` to get the length of the first "
    "dimension.",
    "Could not match actual type `{actual}` with expected `{expected}`",
    "Unbound variable `{name}`.\n\nPossible fix: define it in the problem before using it.",
    "Could not infer the type of `{expr}`.\n\nPossible fix: use it in a context that determines its type (for "
    "example, apply the function to a concrete set or domain).",
    "Could not infer the element type of an empty list.\n\nPossible fix: annotate the expected type or use a "
    "non-empty list.",
    "Could not infer the key/value types of an empty dict.\n\nPossible fix: annotate the expected type or use a "
    "non-empty dict.",
    "Elements of the list `{expr}` have incompatible types `{types}`; all elements must share a common type",
    "Entries of the dict `{expr}` have incompatible types `{types}`.\n\nAll keys and all values must share common "
    "types.",
    "Incompatible types: `{type1}` and `{type2}`",
    "Expected a function, but got {got}{arg_types}.\n\nPossible fix: pass a function (e.g. a lambda), or remove the "
    "extra argument(s).",
    "Expected a dict type for `{expression}`, but got `{ty}`",
    "`{kind}` is not supported for type `{type_}`",
    "`{kind}` is not supported between types `{type1}` and `{type2}`",
    "Invalid dimension: expected {expected} not involving decision variables, but got `{dim}`",
    "An expression of type `{type_}` cannot be subscripted.\n\nOnly tensors, jagged arrays, tuples, and dicts "
    "support subscripts.",
    "Too many subscripts: the array has {ndim} dimension(s) (shape `[{shape}]`), but {count} subscript(s) were "
    "given (types: `{subscript}`).\n\nPossible fix: give the array at most one subscript per dimension.",
    "The tensor literal must have {expected} element(s) along its first dimension, but has {actual}",
    "Invalid axis {axis}: the array has only {ndim} dimension(s)",
    "Axis {axis} is specified more than once",
    "Internal error: {message}.",
    "Internal error: could not infer the function supertype of `{domain} -> {codomain}` because no information "
    "about the argument type is available.",
    "Internal error: dangling free variable `{name}` found in pattern `{pattern}`.",
};

// Holds the three arguments of one CORVANE_TYPE_ERROR line in the same order, so a changed macro
// signature has to be matched here. The views point at string literals, which live as long as the
// program.
struct TypeRow {
  std::string_view name;
  bool internal;
  std::string_view title;
};

// Sized one above kTypeCodes because the .def file also lists the variant that wraps a conversion
// error. A line too many there fails to compile, but a line too few leaves a last row with an
// empty name and title.
constexpr std::array<TypeRow, kTypeCodes + 1> kTypeRows = {{
#define CORVANE_TYPE_ERROR(Name, Internal, Title) {#Name, Internal, Title},
#include "corvane_typing/type_errors.def"
}};

// Joins row i, template i and number i into entry i. The position in the arrays is therefore the
// error's number: inserting a variant in the middle renumbers each one after it.
constexpr std::array<ErrorCatalogueEntry, kTypeCodes> type_entries() {
  std::array<ErrorCatalogueEntry, kTypeCodes> out{};
  // Stops at 25, so the wrapping row at index 25 gets no entry of its own; the errors it wraps
  // have theirs under 500 to 509.
  for (std::size_t i = 0; i < kTypeCodes; ++i) {
    // Nothing checks that the two arrays agree. For i = 4 this takes the fifth template, "Could
    // not match actual type", and the fifth row of the .def file, so reordering only one of them
    // still compiles but puts a title over another error's template.
    out[i] = ErrorCatalogueEntry{"TE", "TypeErrorMessage", kTypeRows[i].name, kTypeTemplates[i],
                                 kTypeRows[i].title, "", static_cast<std::uint32_t>(i), 0, kTypeRows[i].internal};
  }
  return out;
}
// Being constexpr, the table is complete before any load-time constructor runs. It also has static
// storage, which a template argument taken by reference needs.
constexpr std::array<ErrorCatalogueEntry, kTypeCodes> kTypeEntries = type_entries();

// "{0}" is the single text of a variant, "{}" an operator's symbol.
constexpr std::array<ErrorCatalogueEntry, 10> kConversionEntries = {{
    {"TE", "ConversionError", "CouldNotConvertValue", "Could not convert value from {from} to {to}",
     "Could not convert value", "", 500, 0, false},
    {"TE", "ConversionError", "ValueOutOfRange", "Value `{value}` is out of the valid range: {range}",
     "Value out of range", "", 501, 0, false},
    {"TE", "ConversionError", "JaggedArrayDepthUndetermined",
     "Could not determine the depth of the jagged array.\n\nPossible fix: ensure all sub-arrays have a consistent "
     "nesting depth.",
     "Jagged array depth undetermined", "", 502, 0, false},
    {"TE", "ConversionError", "ShapeError",
     "Invalid array shape while constructing an array: {0}.\n\nPossible fix: ensure the data matches the declared "
     "shape.",
     "Invalid array shape", "", 503, 0, false},
    {"TE", "ConversionError", "InvalidConstraintSense",
     "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `{}`",
     "Invalid comparison operator for a constraint", "", 504, 0, false},
    {"TE", "ConversionError", "UnsupportedComparisonOperatorOnCategoryLabel",
     "The comparison operator `{}` is not supported for category-label values.\n\nOnly `==` and `!=` are allowed.",
     "Ordering comparison on category labels", "", 505, 0, false},
    {"TE", "ConversionError", "CategoryLabelCannotBeConstrained",
     "The category label `{name}` cannot be used in a constraint", "Category label used in a constraint", "", 506,
     0, false},
    {"TE", "ConversionError", "InvalidLogicalOperationInvolvingDecisionVariable",
     "Invalid comparison involving an operand of type `{lhs}`.\n\nComparison operands in this position must be "
     "scalar values.",
     "Non-scalar comparison operand", "", 507, 0, false},
    {"TE", "ConversionError", "DivideByZero", "Division by zero: `{lhs} / 0`", "Division by zero", "", 508, 0,
     false},
    {"TE", "ConversionError", "ZelqaCoefficientError",
     "Invalid coefficient for the ZELQA instance: {0}.\n\nThe instance format stores each coefficient as a finite, "
     "non-zero number.\n\nPossible fix: look for NaN or infinite values in the instance data, and for constant "
     "parts of the model's expressions that evaluate to NaN, infinity, or exactly zero.",
     "Invalid ZELQA coefficient", "", 509, 0, false},
}};

// One registration per entry, made while the library loads.
template <const auto& Entries, class Indices>
struct Registrations;
template <const auto& Entries, std::size_t... I>
struct Registrations<Entries, std::index_sequence<I...>> {
  // The pack expands to one registration per index, constructed in ascending order. Each gets a
  // reference to an element of a static array, not to a temporary. The initialiser on the member
  // is what lets the const objects below be declared without one.
  ErrorCatalogueRegistration items[sizeof...(I)] = {ErrorCatalogueRegistration(Entries[I])...};
};

// These two objects are constructed in the order they are written, so within this source the
// typing entries register before the conversion entries.
const Registrations<kTypeEntries, std::make_index_sequence<kTypeCodes>> kTypeRegistrations;
// The 10 must equal the size of kConversionEntries: with a smaller number the last entries would
// silently stay unregistered.
const Registrations<kConversionEntries, std::make_index_sequence<10>> kConversionRegistrations;

}  // namespace
}  // namespace corvane
