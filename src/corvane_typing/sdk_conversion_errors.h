// The SDK's coefficient error and its rendered array-shape error as
// ConversionError values. Header-only so that the typing library does not
// link the SDK; a caller that includes it links zelqa.
#pragma once

#include <string>
#include <string_view>

#include "corvane_typing/conversion_error.h"
#include "zelqa/scalars.h"

namespace corvane::typing {

// Zero, Infinite and NaN become ZelqaCoefficientError with "the coefficient
// is zero", "... infinite", "... NaN".
inline ConversionError from_coefficient_error(zelqa::CoefficientError e) {
  return ConversionError::zelqa_coefficient(std::string(zelqa::conversion_text(e)));
}

// A shape error rendered "ShapeError/" + kind + ": " + description becomes
// ShapeError with the description alone; any other text is kept whole.
inline ConversionError shape_error_to_conversion_error(std::string_view rendered) {
  return ConversionError::shape_error(zelqa::shape_error_text(rendered));
}

}  // namespace corvane::typing
