// The refusal of jagged arrays deeper than the level bound.
#include "corvane_model/jagged_levels.h"

#include <string>

namespace corvane::model {

typing::ConversionError too_many_jagged_levels(std::uint64_t levels) {
  return typing::ConversionError::could_not_convert(
      "jagged array of " + std::to_string(levels) + " levels",
      "jagged array of at most " + std::to_string(kMaxJaggedLevels) + " levels");
}

}  // namespace corvane::model
