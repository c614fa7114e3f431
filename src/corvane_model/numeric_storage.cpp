// Building and reading compact numeric storage.
#include "corvane_model/numeric_storage.h"

#include <string>

namespace corvane::model {
namespace {

// Validates the shape against the data, stores both in a shared buffer, and turns multi-axis
// indices into row-major offsets. Both factories run check_length before allocating, and at
// depends on that match: an index inside the shape is then inside the stored vector. The delayed
// arrays hold the storage handle and call at for each element requested.
Result<std::uint64_t, typing::ConversionError> check_length(const ArrayDims& shape, std::size_t length) {
  const std::uint64_t n = CORVANE_TRY(checked_element_count(shape));
  if (n != length) {
    return err(typing::ConversionError::shape_error("shape holds " + std::to_string(n) + " elements but " +
                                                    std::to_string(length) + " were given"));
  }
  return n;
}

}  // namespace

Result<NumericStorage, typing::ConversionError> NumericStorage::integers(ArrayDims shape,
                                                                         std::vector<std::int64_t> data) {
  CORVANE_TRY(check_length(shape, data.size()));
  auto* b = new Buffer;
  // The handle takes the buffer at once and sees it as const; the fields are filled through b,
  // before anyone else can hold the handle.
  Rc<const Buffer> handle(b);
  b->shape = std::move(shape);
  b->kind = Kind::Integer;
  b->integers = std::move(data);
  return NumericStorage(std::move(handle));
}

Result<NumericStorage, typing::ConversionError> NumericStorage::floats(ArrayDims shape, std::vector<double> data) {
  CORVANE_TRY(check_length(shape, data.size()));
  auto* b = new Buffer;
  Rc<const Buffer> handle(b);
  b->shape = std::move(shape);
  b->kind = Kind::Float;
  b->floats = std::move(data);
  return NumericStorage(std::move(handle));
}

std::uint64_t NumericStorage::size() const {
  // Each factory fills just the vector of its kind, so the other one's length would read as zero.
  return buffer_->kind == Kind::Integer ? buffer_->integers.size() : buffer_->floats.size();
}

ast::Number NumericStorage::at(IndexView index) const {
  const ArrayDims& shape = buffer_->shape;
  if (index.size() != shape.size()) detail::throw_index_out_of_bounds();
  std::size_t offset = 0;
  for (std::size_t k = 0; k < index.size(); ++k) {
    if (index[k] >= shape[k]) detail::throw_index_out_of_bounds();
    // With shape [2, 3] and index [1, 2] the offset goes 0, 1, then 1 * 3 + 2 = 5, the last of six
    // elements. An empty shape with an empty index stays at 0, the single element.
    offset = offset * shape[k] + index[k];  // below the stored count, so no overflow
  }
  if (buffer_->kind == Kind::Integer) return ast::Number(buffer_->integers[offset]);
  return ast::Number(buffer_->floats[offset]);
}

DelayedArray<ElementValue> from_owned_array(NumericStorage storage) {
  return from_owned_array<ElementValue>(std::move(storage), [](ast::Number n) { return ElementValue::scalar(n); });
}

DelayedArray<ast::Number> from_owned_numbers(NumericStorage storage) {
  return from_owned_array<ast::Number>(std::move(storage), [](ast::Number n) { return n; });
}

}  // namespace corvane::model
