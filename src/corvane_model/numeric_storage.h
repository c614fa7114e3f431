// NumericStorage: an array of numbers of one kind, stored compactly as a
// row-major buffer of 64-bit integers or doubles plus its shape, behind a
// shared handle. Copies, delayed arrays over it and every placeholder read
// add a reference; the buffer is never copied or changed after building.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "corvane_ast/number.h"
#include "corvane_model/delayed_array.h"
#include "corvane_model/element_value.h"
#include "support/rc.h"

namespace corvane::model {

class NumericStorage {
 public:
  enum class Kind : std::uint8_t { Integer, Float };

  // The buffer must hold exactly the product of the axis lengths; a count
  // beyond 64 bits is the ConversionError ShapeError "the shape does not fit
  // in type limits", a different length another ShapeError.
  static Result<NumericStorage, typing::ConversionError> integers(ArrayDims shape, std::vector<std::int64_t> data);
  static Result<NumericStorage, typing::ConversionError> floats(ArrayDims shape, std::vector<double> data);

  Kind kind() const { return buffer_->kind; }
  const ArrayDims& shape() const { return buffer_->shape; }
  std::uint64_t size() const;
  // The buffer in row-major order; empty for the other kind.
  std::span<const std::int64_t> integer_data() const { return buffer_->integers; }
  std::span<const double> float_data() const { return buffer_->floats; }
  // The number at a full index; a wrong number of components or a position
  // outside the shape is the InternalError "Index out of bounds".
  ast::Number at(IndexView index) const;
  // How many handles share the buffer (for tests of sharing).
  std::uint32_t use_count() const { return buffer_->ref_count(); }

 private:
  struct Buffer : RcObject {
    ArrayDims shape;
    Kind kind = Kind::Integer;
    std::vector<std::int64_t> integers;
    std::vector<double> floats;
  };
  explicit NumericStorage(Rc<const Buffer> b) : buffer_(std::move(b)) {}
  Rc<const Buffer> buffer_;
};

// The stored numbers as element values (Scalar); the array shares the
// buffer, and each element request builds one value.
DelayedArray<ElementValue> from_owned_array(NumericStorage storage);
// The stored numbers as plain numbers.
DelayedArray<ast::Number> from_owned_numbers(NumericStorage storage);

// The stored numbers converted per element on request; F: T(ast::Number)
// const (an element value's Scalar, an evaluated number).
template <class T, class F>
DelayedArray<T> from_owned_array(NumericStorage storage, F convert) {
  ArrayDims shape = storage.shape();
  return DelayedArray<T>::from_fn(std::move(shape),
                                  [storage = std::move(storage), convert = std::move(convert)](IndexView index) -> T {
                                    return convert(storage.at(index));
                                  });
}

}  // namespace corvane::model
