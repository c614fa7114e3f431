// Catalogue entries of the delayed containers' errors (CE 100-101).
#include "support/error_catalogue.h"

namespace corvane {
namespace {

// Gives the two array shape errors their texts and passes each entry to its own static
// registration object. The mismatch template takes both shapes by position, in the order they are
// given.
constexpr ErrorCatalogueEntry kShapeMismatch{
    "CE", "DelayedArrayError", "ShapeMismatch",
    "Array shape mismatch between `[{}]` and `[{}]`.\n\nBoth operands of an elementwise operation or comparison "
    "must have the same shape.",
    "Array shape mismatch", "", 100, 0, false};
// Marked internal, in step with the "Internal error" opening of its template.
constexpr ErrorCatalogueEntry kShapeError{
    "CE", "DelayedArrayError", "ShapeError",
    "Internal error: invalid array shape while evaluating an array value: {0}.", "Internal invalid array shape", "",
    101, 0, true};

const ErrorCatalogueRegistration register_shape_mismatch{kShapeMismatch};
const ErrorCatalogueRegistration register_shape_error{kShapeError};

}  // namespace
}  // namespace corvane
