// Catalogue entries of the errors met between model values and the e-graph
// engine (IE 0-5). All six are defects of the system, never of a model.
#include "support/error_catalogue.h"

namespace corvane {
namespace {

// Defines the entries for failures at the boundary with the e-graph engine as constants, then
// constructs one static registration object from each. The initializers are positional: of the two
// integers before the flag, the first is the entry's number and the second stays 0. All set the
// internal flag, and their templates open with "Internal error" to match.
constexpr ErrorCatalogueEntry kUnexpectedType{
    "IE", "SarvikConversionError", "UnexpectedType",
    "Internal error: unexpected type `{type}` in the e-graph engine.", "Unexpected type in e-graph conversion", "",
    0, 0, true};
constexpr ErrorCatalogueEntry kArityMismatch{
    "IE", "SarvikConversionError", "ArityMismatch",
    "Internal error: arity mismatch in the e-graph engine: term `{node}` expects {expected} arguments, got "
    "{actual}.",
    "Arity mismatch in e-graph conversion", "", 1, 0, true};
constexpr ErrorCatalogueEntry kUnexpectedTerm{
    "IE", "SarvikConversionError", "UnexpectedTerm",
    "Internal error: unexpected term in the e-graph engine: expected {expected}, got `{actual}`.",
    "Unexpected term in e-graph conversion", "", 2, 0, true};
// The template has no fields, so the message is the same each time.
constexpr ErrorCatalogueEntry kNothingOnNonOptional{
    "IE", "SarvikConversionError", "NothingOnNonOptional",
    "Internal error: an empty optional term appeared where an expression was required during constraint "
    "detection.",
    "Internal: empty optional term in e-graph conversion", "", 3, 0, true};
constexpr ErrorCatalogueEntry kTypeMismatch{
    "IE", "SarvikConversionError", "TypeMismatch",
    "Internal error: type mismatch in the e-graph engine: expected {expected}, got {actual}.",
    "Type mismatch in e-graph conversion", "", 4, 0, true};
// The text put in for `{0}` starts a paragraph of its own after the blank line.
constexpr ErrorCatalogueEntry kSarvikError{
    "IE", "SarvikConversionError", "SarvikError",
    "Internal error: the e-graph engine failed during constraint detection.\n\n{0}",
    "Internal e-graph error during constraint detection", "", 5, 0, true};

// Defining an entry does not register it by itself; a new entry above needs its own object here
// too.
const ErrorCatalogueRegistration register_unexpected_type{kUnexpectedType};
const ErrorCatalogueRegistration register_arity_mismatch{kArityMismatch};
const ErrorCatalogueRegistration register_unexpected_term{kUnexpectedTerm};
const ErrorCatalogueRegistration register_nothing_on_non_optional{kNothingOnNonOptional};
const ErrorCatalogueRegistration register_type_mismatch{kTypeMismatch};
const ErrorCatalogueRegistration register_sarvik_error{kSarvikError};

}  // namespace
}  // namespace corvane
