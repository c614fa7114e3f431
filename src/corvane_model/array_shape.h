// Array shapes and indices of the delayed containers: the dimension list,
// overflow-checked element counts, row-major index iteration (last axis
// fastest) and index enumeration.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// g++ 12 reports moves of an inline-held InlinedVector as reads of its
// unset heap pointer (-Wmaybe-uninitialized) once they are inlined; the
// member is only read when the vector is on the heap.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <absl/container/inlined_vector.h>
#pragma GCC diagnostic pop

#include "corvane_typing/conversion_error.h"
#include "support/result.h"

namespace corvane::model {

// Axis lengths, outermost first; up to four are held inline.
using ArrayDims = absl::InlinedVector<std::uint64_t, 4>;
// An owned index: one position per axis, outermost first.
using ArrayIndex = absl::InlinedVector<std::uint64_t, 4>;
// The index an element function receives; it never keeps it.
using IndexView = std::span<const std::uint64_t>;

// An array is empty when some axis has length 0. (The product of the lengths
// is no test: [2^32, 2^32] wraps to 0 in 64 bits and is not empty.)
bool dims_empty(std::span<const std::uint64_t> dims);
// The number of elements (1 for no axes), or nothing when it needs more than
// 64 bits.
std::optional<std::uint64_t> element_count(std::span<const std::uint64_t> dims);
// As element_count; a count beyond 64 bits fails with the ConversionError
// ShapeError "the shape does not fit in type limits".
Result<std::uint64_t, typing::ConversionError> checked_element_count(std::span<const std::uint64_t> dims);
// The lengths in decimal joined by ", " ("2, 3"; empty for no axes).
std::string dims_text(std::span<const std::uint64_t> dims);

// A row-major odometer over the indices of a shape: the last axis varies
// fastest; a shape without axes has the one empty index; an empty shape has
// none.
class IndexCursor {
 public:
  explicit IndexCursor(ArrayDims dims);
  bool done() const { return done_; }
  IndexView index() const { return {index_.data(), index_.size()}; }
  void advance();

 private:
  ArrayDims dims_;
  ArrayIndex index_;
  bool done_;
};

// Calls f(IndexView) for every index in row-major order.
template <class F>
void for_each_index(std::span<const std::uint64_t> dims, F&& f) {
  for (IndexCursor c(ArrayDims(dims.begin(), dims.end())); !c.done(); c.advance()) f(c.index());
}

// Every index in row-major order. The count is checked first (ShapeError
// beyond 64 bits); a list that cannot be allocated throws std::bad_alloc.
Result<std::vector<ArrayIndex>, typing::ConversionError> enumerate_indices(std::span<const std::uint64_t> dims);

// Throws std::bad_alloc unless `count` objects of `size` bytes fit in one
// allocation; checked before reserving room for a count taken from a shape.
void check_allocatable(std::uint64_t count, std::size_t size);

}  // namespace corvane::model
