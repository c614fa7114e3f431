// The out-of-line helpers of the delayed array's element functions.
#include "corvane_model/delayed_array.h"

#include <fmt/format.h>

namespace corvane::model::detail {

void throw_index_exceeds(std::uint64_t index, std::uint64_t length) {
  throw InternalError(fmt::format("Index {} exceeds length {}", index, length));
}

void throw_index_out_of_bounds() { throw InternalError("Index out of bounds"); }

std::uint64_t rolled_position(std::uint64_t position, std::int64_t shift, std::uint64_t length) {
  if (length == 0 || position >= length) throw_index_exceeds(position, length);
  // shift mod length, non-negative, without signed overflow: the magnitude
  // of INT64_MIN is 2^63 as an unsigned number.
  const bool negative = shift < 0;
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(shift)
                                           : static_cast<std::uint64_t>(shift);
  std::uint64_t s = magnitude % length;
  if (negative && s != 0) s = length - s;
  // (position - s) mod length, with both below length.
  return position >= s ? position - s : position + (length - s);
}

}  // namespace corvane::model::detail
