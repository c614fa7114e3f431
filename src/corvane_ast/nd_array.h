// NdArray<T>: an owned n-dimensional array whose number of axes is known
// only at run time, and try_map_array, the fallible element-wise map that
// the conversions of instance data and of evaluated arrays go through.
//
// An array is a shape (the length of each axis, outermost first; zero axes
// hold exactly one element), strides in elements and a start offset into
// its storage. Arrays built here are in standard row-major layout; a
// strided layout (column-major, a view's layout) can be given explicitly.
// Element order is always row-major order of the logical indices, the last
// axis varying fastest, whatever the layout in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/internal_error.h"
#include "support/result.h"

namespace corvane::ast {

struct NdShapeError {
  std::string message;
};

template <class T>
class NdArray {
 public:
  using Shape = std::vector<std::size_t>;
  using Strides = std::vector<std::size_t>;

  // A row-major array over `data`, whose storage it takes over; `data`
  // must hold exactly the product of the axis lengths.
  static Result<NdArray, NdShapeError> from_shape_vec(Shape shape, std::vector<T> data) {
    auto count = element_count(shape);
    if (!count) return err(NdShapeError{"the product of the axis lengths overflows"});
    if (*count != data.size()) {
      return err(NdShapeError{"shape holds " + std::to_string(*count) + " elements but " +
                              std::to_string(data.size()) + " were given"});
    }
    Strides strides(shape.size());
    std::size_t step = 1;
    for (std::size_t k = shape.size(); k-- > 0;) {
      strides[k] = step;
      step *= shape[k];
    }
    return NdArray(std::move(shape), std::move(strides), 0, std::move(data));
  }

  // An array whose element at index (i0, ..., in) is data[offset + sum ik *
  // strides[k]]. Distinct indices must reach distinct slots inside `data`:
  // the axes longer than 1, taken by increasing stride, must each have a
  // stride above the furthest reach of the axes before them.
  static Result<NdArray, NdShapeError> from_shape_strides_vec(Shape shape, Strides strides, std::vector<T> data,
                                                              std::size_t offset = 0) {
    if (strides.size() != shape.size()) return err(NdShapeError{"one stride per axis is needed"});
    auto count = element_count(shape);
    if (!count) return err(NdShapeError{"the product of the axis lengths overflows"});
    if (*count != 0) {
      std::vector<std::size_t> axes;
      for (std::size_t k = 0; k < shape.size(); ++k)
        if (shape[k] > 1) axes.push_back(k);
      std::sort(axes.begin(), axes.end(), [&](std::size_t a, std::size_t b) { return strides[a] < strides[b]; });
      std::size_t reach = 0;  // the largest offset the axes so far can add
      for (std::size_t k : axes) {
        if (strides[k] <= reach) return err(NdShapeError{"strides make two indices share an element"});
        std::size_t add = 0;
        if (__builtin_mul_overflow(strides[k], shape[k] - 1, &add) || __builtin_add_overflow(reach, add, &reach))
          return err(NdShapeError{"strides reach past the addressable range"});
      }
      std::size_t last = 0;
      if (__builtin_add_overflow(offset, reach, &last) || last >= data.size())
        return err(NdShapeError{"strides reach past the end of the storage"});
    }
    return NdArray(std::move(shape), std::move(strides), offset, std::move(data));
  }

  const Shape& shape() const { return shape_; }
  const Strides& strides() const { return strides_; }
  std::size_t ndim() const { return shape_.size(); }
  std::size_t size() const { return *element_count(shape_); }

  bool is_standard_layout() const {
    if (offset_ != 0) return false;
    std::size_t step = 1;
    for (std::size_t k = shape_.size(); k-- > 0;) {
      if (shape_[k] > 1 && strides_[k] != step) return false;
      step *= shape_[k];
    }
    return true;
  }

  // The element at a full index; an index of the wrong length or outside
  // the shape is an internal error.
  const T& at(std::span<const std::size_t> index) const {
    if (index.size() != shape_.size()) throw InternalError("array index of the wrong number of axes");
    std::size_t pos = offset_;
    for (std::size_t k = 0; k < index.size(); ++k) {
      if (index[k] >= shape_[k]) throw InternalError("array index outside the shape");
      pos += index[k] * strides_[k];
    }
    return data_[pos];
  }

  // Moves the elements out one at a time in row-major order of the indices;
  // whatever is not taken is released with the iteration.
  class IntoElements {
   public:
    std::optional<T> next() {
      if (remaining_ == 0) return std::nullopt;
      --remaining_;
      std::optional<T> out(std::move(a_.data_[pos_]));
      for (std::size_t k = index_.size(); k-- > 0;) {
        pos_ += a_.strides_[k];
        if (++index_[k] < a_.shape_[k]) break;
        pos_ -= a_.strides_[k] * a_.shape_[k];
        index_[k] = 0;
      }
      return out;
    }
    std::size_t remaining() const { return remaining_; }

   private:
    friend class NdArray;
    explicit IntoElements(NdArray a)
        : a_(std::move(a)), index_(a_.shape_.size(), 0), pos_(a_.offset_), remaining_(a_.size()) {}
    NdArray a_;
    std::vector<std::size_t> index_;
    std::size_t pos_;
    std::size_t remaining_;
  };

  IntoElements into_elements() && { return IntoElements(std::move(*this)); }

 private:
  NdArray(Shape shape, Strides strides, std::size_t offset, std::vector<T> data)
      : shape_(std::move(shape)), strides_(std::move(strides)), offset_(offset), data_(std::move(data)) {}

  static std::optional<std::size_t> element_count(const Shape& shape) {
    std::size_t n = 1;
    for (std::size_t len : shape)
      if (__builtin_mul_overflow(n, len, &n)) return std::nullopt;
    return n;
  }

  Shape shape_;
  Strides strides_;
  std::size_t offset_ = 0;
  std::vector<T> data_;
};

// Converts every element of `source` (consumed) with `convert`, which
// returns Result<U, E>, in row-major order of the indices. The result has
// the source's shape in row-major layout, or is the first failure: no
// element after it is converted and nothing of the partial result is kept.
template <class T, class F>
auto try_map_array(NdArray<T> source, F&& convert) {
  using R = std::invoke_result_t<F&, T&&>;
  using U = typename R::value_type;
  using E = typename R::error_type;
  using Out = Result<NdArray<U>, E>;

  typename NdArray<T>::Shape shape = source.shape();
  auto elements = std::move(source).into_elements();
  std::vector<U> converted;
  converted.reserve(elements.remaining());
  while (std::optional<T> x = elements.next()) {
    R r = convert(std::move(*x));
    if (!r.ok()) return Out(Err<E>{std::move(r).error()});
    converted.push_back(std::move(r).value());
  }
  auto built = NdArray<U>::from_shape_vec(std::move(shape), std::move(converted));
  if (!built.ok()) throw InternalError("element-wise map lost elements: " + built.error().message);
  return Out(std::move(built).value());
}

}  // namespace corvane::ast
