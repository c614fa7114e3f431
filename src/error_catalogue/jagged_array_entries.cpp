// Catalogue entry of the jagged-array error (CE 500).
#include "support/error_catalogue.h"

namespace corvane {
namespace {

constexpr ErrorCatalogueEntry kNonUniformDimensions{
    "CE", "JaggedArrayError", "NonUniformDimensions",
    "Internal error: sub-arrays of a jagged array must all have the same number of dimensions, but got: `[{}]`",
    "Internal: non-uniform jagged array dimensions", "", 500, 0, true};

const ErrorCatalogueRegistration register_non_uniform_dimensions{kNonUniformDimensions};

}  // namespace
}  // namespace corvane
