// Element counts, index iteration and enumeration of array shapes.
#include "corvane_model/array_shape.h"

#include <algorithm>
#include <new>

namespace corvane::model {

// Shape arithmetic runs on 64-bit lengths: counts are multiplied with an overflow test, and
// indices are produced by an odometer that for_each_index drives. Enumeration checks the count and
// the allocation size before it reserves or visits anything.
bool dims_empty(std::span<const std::uint64_t> dims) {
  return std::any_of(dims.begin(), dims.end(), [](std::uint64_t d) { return d == 0; });
}

std::optional<std::uint64_t> element_count(std::span<const std::uint64_t> dims) {
  // Zero is tested first because the product could overflow before reaching it: [2^40, 2^40, 0]
  // has 0 elements, not too many.
  if (dims_empty(dims)) return 0;
  std::uint64_t n = 1;
  for (std::uint64_t d : dims)
    if (__builtin_mul_overflow(n, d, &n)) return std::nullopt;
  return n;
}

Result<std::uint64_t, typing::ConversionError> checked_element_count(std::span<const std::uint64_t> dims) {
  auto n = element_count(dims);
  if (!n) return err(typing::ConversionError::shape_error("the shape does not fit in type limits"));
  return *n;
}

std::string dims_text(std::span<const std::uint64_t> dims) {
  std::string out;
  for (std::size_t k = 0; k < dims.size(); ++k) {
    if (k) out += ", ";
    out += std::to_string(dims[k]);
  }
  return out;
}

// The later members read dims_, so it must stay declared first.
IndexCursor::IndexCursor(ArrayDims dims) : dims_(std::move(dims)), index_(dims_.size(), 0), done_(dims_empty(dims_)) {}

void IndexCursor::advance() {
  if (done_) return;
  for (std::size_t k = dims_.size(); k-- > 0;) {
    // A full axis resets and carries left: in shape [2, 3], {0, 2} becomes {1, 0}.
    if (++index_[k] < dims_[k]) return;
    index_[k] = 0;
  }
  done_ = true;  // the first axis overflowed, or there are no axes
}

void check_allocatable(std::uint64_t count, std::size_t size) {
  constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 62;
  // Dividing the limit avoids the overflow that count * size could cause.
  if (size != 0 && count > kMaxBytes / size) throw std::bad_alloc();
}

Result<std::vector<ArrayIndex>, typing::ConversionError> enumerate_indices(std::span<const std::uint64_t> dims) {
  const std::uint64_t n = CORVANE_TRY(checked_element_count(dims));
  check_allocatable(n, sizeof(ArrayIndex));
  std::vector<ArrayIndex> out;
  out.reserve(static_cast<std::size_t>(n));
  for_each_index(dims, [&](IndexView i) { out.emplace_back(i.begin(), i.end()); });
  return out;
}

}  // namespace corvane::model
