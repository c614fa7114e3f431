// The depth rule of jagged arrays: work that recurses once per level (child
// views, shape, element iteration, equality, materialisation) is bounded by
// refusing more than kMaxJaggedLevels levels wherever levels are added.
#pragma once

#include <cstdint>

#include "corvane_typing/conversion_error.h"

namespace corvane::model {

inline constexpr std::uint64_t kMaxJaggedLevels = 1000;

// CouldNotConvertValue from "jagged array of {levels} levels" to "jagged
// array of at most 1000 levels".
typing::ConversionError too_many_jagged_levels(std::uint64_t levels);

}  // namespace corvane::model
