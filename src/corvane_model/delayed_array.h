// DelayedArray<T>: an n-dimensional array whose elements are computed on
// demand by an element function of the index. Nothing is cached: every
// element request runs the element function again, and through it those of
// every array it was built from. Arrays are values: a copy (clone) copies
// the dimension list and shares the immutable element function, so it is
// O(ndim) and never copies element data. Derived arrays (roll, select,
// remove_axis, rows, stack, map) are built in time proportional to the
// number of axes; no element is computed to build them, except that stack
// reads the shape of each inner array it combines.
//
// T may be incomplete where DelayedArray<T> is only held as a member (a
// value type may contain arrays of itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/nd_array.h"
#include "corvane_model/array_shape.h"
#include "corvane_model/delayed_array_error.h"
#include "corvane_model/element_fn.h"
#include "corvane_model/shared_value.h"
#include "support/internal_error.h"
#include "support/result.h"

namespace corvane::model {

template <class T>
class DelayedArray;

namespace detail {
[[noreturn]] void throw_index_exceeds(std::uint64_t index, std::uint64_t length);
[[noreturn]] void throw_index_out_of_bounds();
std::uint64_t rolled_position(std::uint64_t position, std::int64_t shift, std::uint64_t length);
}  // namespace detail

template <class T>
class DelayedArray {
 public:
  using Element = T;

  DelayedArray(ArrayDims shape, ElementFnRef<T> fn) : shape_(std::move(shape)), fn_(std::move(fn)) {
    if (!fn_) throw InternalError("a delayed array needs an element function");
  }

  // An array over a callable F: T(IndexView) const.
  template <class F>
  static DelayedArray from_fn(ArrayDims shape, F f) {
    return DelayedArray(std::move(shape), make_element_fn<T>(std::move(f)));
  }
  // A one-axis array of the items; element i is a copy of item i. The items
  // become shared storage that every clone reads.
  static DelayedArray from_vec(std::vector<T> items) { return from_shared_vec(make_shared_value(std::move(items))); }
  static DelayedArray from_shared_vec(Shared<std::vector<T>> items);
  // The items of a sequence of results, or its first failure (later items
  // are not looked at).
  template <class E>
  static Result<DelayedArray, E> try_from_vec(std::vector<Result<T, E>> results) {
    std::vector<T> items;
    items.reserve(results.size());
    for (auto& r : results) {
      if (!r.ok()) return err(std::move(r).error());
      items.push_back(std::move(r).value());
    }
    return from_vec(std::move(items));
  }
  // The elements of an owned array, read through its layout; the array
  // becomes shared storage.
  static DelayedArray from_owned_array(ast::NdArray<T> array) {
    return from_shared_array(make_shared_value(std::move(array)));
  }
  static DelayedArray from_shared_array(Shared<ast::NdArray<T>> array);

  const ArrayDims& shape() const { return shape_; }
  std::size_t ndim() const { return shape_.size(); }
  std::optional<std::uint64_t> len_at(std::size_t axis) const {
    if (axis >= shape_.size()) return std::nullopt;
    return shape_[axis];
  }
  // Whether some axis has length 0 (then there is no element).
  bool is_empty() const { return dims_empty(shape_); }
  const ElementFnRef<T>& element_fn() const { return fn_; }
  DelayedArray clone() const { return *this; }

  // The element at `index`, which the caller keeps inside the shape.
  T call_element(IndexView index) const { return fn_->call(index); }
  // The element, or nothing when the index has the wrong number of
  // components or one is not below its axis length.
  std::optional<T> get(IndexView index) const {
    if (index.size() != shape_.size()) return std::nullopt;
    for (std::size_t k = 0; k < index.size(); ++k)
      if (index[k] >= shape_[k]) return std::nullopt;
    return fn_->call(index);
  }
  // The one element of an array without axes.
  std::optional<T> as_scalar() const {
    if (!shape_.empty()) return std::nullopt;
    return fn_->call(IndexView{});
  }

  // f(T&&) for every element in row-major order.
  template <class F>
  void for_each(F&& f) const {
    for (IndexCursor c(shape_); !c.done(); c.advance()) f(fn_->call(c.index()));
  }
  // As for_each while f returns true; false when f stopped the walk.
  template <class F>
  bool for_each_until(F&& f) const {
    for (IndexCursor c(shape_); !c.done(); c.advance())
      if (!f(fn_->call(c.index()))) return false;
    return true;
  }

  // The elements one at a time, in row-major order.
  class Iter {
   public:
    std::optional<T> next() {
      if (cursor_.done()) return std::nullopt;
      std::optional<T> out(fn_->call(cursor_.index()));
      cursor_.advance();
      return out;
    }

   private:
    friend class DelayedArray;
    Iter(ArrayDims shape, ElementFnRef<T> fn) : cursor_(std::move(shape)), fn_(std::move(fn)) {}
    IndexCursor cursor_;
    ElementFnRef<T> fn_;
  };
  Iter iter() const { return Iter(shape_, fn_); }

  // Every element computed once, in row-major order, into an owned array.
  // A count beyond 64 bits is the ConversionError ShapeError "the shape does
  // not fit in type limits"; a count that cannot be allocated throws
  // std::bad_alloc.
  Result<ast::NdArray<T>, typing::ConversionError> materialize() const;

  // Shifts cyclically along `axis`: element p is the operand's element
  // (p - shift) mod L. An axis not below ndim leaves the array unchanged.
  DelayedArray roll(std::size_t axis, std::int64_t shift) &&;
  // The listed positions of `axis`, in their order (repeats allowed). A
  // position not below the axis length stops with the InternalError "Index
  // {} exceeds length {}". An axis not below ndim gives a clone.
  DelayedArray select(std::size_t axis, IndexView positions) const;
  // Position 0 of `axis`, without that axis. An axis of length 0 stops with
  // the InternalError "Cannot remove axis of length zero"; an axis not below
  // ndim leaves the array unchanged.
  DelayedArray remove_axis(std::size_t axis) &&;
  // A one-axis array of the rows (sub-arrays along the first axis); an
  // array without axes is an InternalError.
  DelayedArray<DelayedArray<T>> rows() &&;
  // An array of arrays as one array: the outer axes, then the inner ones.
  // Every inner array must have the shape of the first, checked now (only
  // their shapes are read); the first that differs gives ShapeMismatch
  // {first, offending}. An outer array without elements gives shape [0].
  static Result<DelayedArray, DelayedArrayError> stack(const DelayedArray<DelayedArray<T>>& outer);
  // f applied to each element when it is requested; F: U(T&&) const.
  template <class U, class F>
  DelayedArray<U> map(F f) &&;

 private:
  ArrayDims shape_;
  ElementFnRef<T> fn_;
};

// ---------------------------------------------------------------------------

template <class T>
DelayedArray<T> DelayedArray<T>::from_shared_vec(Shared<std::vector<T>> items) {
  const std::uint64_t n = items->value.size();
  return from_fn(ArrayDims{n}, [items = std::move(items)](IndexView index) -> T {
    if (index.empty()) detail::throw_index_out_of_bounds();
    const auto& v = items->value;
    if (index[0] >= v.size()) detail::throw_index_exceeds(index[0], v.size());
    return T(v[index[0]]);
  });
}

template <class T>
DelayedArray<T> DelayedArray<T>::from_shared_array(Shared<ast::NdArray<T>> array) {
  const auto& a = array->value;
  ArrayDims shape(a.shape().begin(), a.shape().end());
  // NdArray::at checks the number of components and every position.
  return from_fn(std::move(shape), [array = std::move(array)](IndexView index) -> T {
    return T(array->value.at(std::span<const std::size_t>(index.data(), index.size())));
  });
}

template <class T>
Result<ast::NdArray<T>, typing::ConversionError> DelayedArray<T>::materialize() const {
  const std::uint64_t n = CORVANE_TRY(checked_element_count(shape_));
  check_allocatable(n, sizeof(T));
  std::vector<T> data;
  data.reserve(static_cast<std::size_t>(n));
  for_each([&](T&& x) { data.push_back(std::move(x)); });
  auto built = ast::NdArray<T>::from_shape_vec(typename ast::NdArray<T>::Shape(shape_.begin(), shape_.end()),
                                               std::move(data));
  if (!built.ok()) throw InternalError("materialised array lost elements: " + built.error().message);
  return std::move(built).value();
}

template <class T>
DelayedArray<T> DelayedArray<T>::roll(std::size_t axis, std::int64_t shift) && {
  if (axis >= shape_.size()) return std::move(*this);
  const std::uint64_t length = shape_[axis];
  return DelayedArray(std::move(shape_), make_element_fn<T>([inner = std::move(fn_), axis, shift,
                                                               length](IndexView index) -> T {
                        check_element_call_stack();
                        if (axis >= index.size()) detail::throw_index_out_of_bounds();
                        ArrayIndex moved(index.begin(), index.end());
                        moved[axis] = detail::rolled_position(moved[axis], shift, length);
                        return inner->call(moved);
                      }));
}

template <class T>
DelayedArray<T> DelayedArray<T>::select(std::size_t axis, IndexView positions) const {
  if (axis >= shape_.size()) return *this;
  const std::uint64_t length = shape_[axis];
  for (std::uint64_t p : positions)
    if (p >= length) detail::throw_index_exceeds(p, length);
  ArrayDims shape = shape_;
  shape[axis] = positions.size();
  auto chosen = make_shared_value(std::vector<std::uint64_t>(positions.begin(), positions.end()));
  return DelayedArray(std::move(shape), make_element_fn<T>([inner = fn_, axis,
                                                              chosen = std::move(chosen)](IndexView index) -> T {
                        check_element_call_stack();
                        if (axis >= index.size()) detail::throw_index_out_of_bounds();
                        const auto& p = chosen->value;
                        if (index[axis] >= p.size()) detail::throw_index_exceeds(index[axis], p.size());
                        ArrayIndex moved(index.begin(), index.end());
                        moved[axis] = p[index[axis]];
                        return inner->call(moved);
                      }));
}

template <class T>
DelayedArray<T> DelayedArray<T>::remove_axis(std::size_t axis) && {
  if (axis >= shape_.size()) return std::move(*this);
  if (shape_[axis] == 0) throw InternalError("Cannot remove axis of length zero");
  ArrayDims shape = shape_;
  shape.erase(shape.begin() + static_cast<std::ptrdiff_t>(axis));
  return DelayedArray(std::move(shape), make_element_fn<T>([inner = std::move(fn_), axis](IndexView index) -> T {
                        check_element_call_stack();
                        if (axis > index.size()) detail::throw_index_out_of_bounds();
                        ArrayIndex full(index.begin(), index.end());
                        full.insert(full.begin() + static_cast<std::ptrdiff_t>(axis), 0);
                        return inner->call(full);
                      }));
}

template <class T>
DelayedArray<DelayedArray<T>> DelayedArray<T>::rows() && {
  if (shape_.empty()) throw InternalError("the rows of an array without axes were requested");
  const std::uint64_t count = shape_[0];
  ArrayDims rest(shape_.begin() + 1, shape_.end());
  return DelayedArray<DelayedArray<T>>::from_fn(
      ArrayDims{count},
      [inner = std::move(fn_), rest = std::move(rest), count](IndexView index) -> DelayedArray<T> {
        if (index.empty()) detail::throw_index_out_of_bounds();
        const std::uint64_t r = index[0];
        if (r >= count) detail::throw_index_exceeds(r, count);
        return DelayedArray<T>::from_fn(rest, [inner, r](IndexView sub) -> T {
          check_element_call_stack();
          ArrayIndex full;
          full.reserve(sub.size() + 1);
          full.push_back(r);
          full.insert(full.end(), sub.begin(), sub.end());
          return inner->call(full);
        });
      });
}

template <class T>
Result<DelayedArray<T>, DelayedArrayError> DelayedArray<T>::stack(const DelayedArray<DelayedArray<T>>& outer) {
  if (outer.is_empty()) {
    return DelayedArray<T>::from_fn(ArrayDims{0}, [](IndexView) -> T { detail::throw_index_out_of_bounds(); });
  }
  std::optional<ArrayDims> inner_shape;
  std::optional<DelayedArrayError> mismatch;
  outer.for_each_until([&](DelayedArray<T>&& inner) {
    if (!inner_shape) {
      inner_shape = inner.shape();
      return true;
    }
    if (inner.shape() == *inner_shape) return true;
    mismatch = DelayedArrayError::shape_mismatch(*inner_shape, inner.shape());
    return false;
  });
  if (mismatch) return err(std::move(*mismatch));
  const std::size_t m = outer.ndim();
  ArrayDims shape = outer.shape();
  shape.insert(shape.end(), inner_shape->begin(), inner_shape->end());
  return DelayedArray<T>::from_fn(std::move(shape), [outer_fn = outer.element_fn(), m](IndexView index) -> T {
    check_element_call_stack();
    if (index.size() < m) detail::throw_index_out_of_bounds();
    DelayedArray<T> inner = outer_fn->call(index.first(m));
    IndexView rest = index.subspan(m);
    if (rest.size() != inner.ndim()) detail::throw_index_out_of_bounds();
    for (std::size_t k = 0; k < rest.size(); ++k)
      if (rest[k] >= inner.shape()[k]) detail::throw_index_exceeds(rest[k], inner.shape()[k]);
    return inner.call_element(rest);
  });
}

template <class T>
template <class U, class F>
DelayedArray<U> DelayedArray<T>::map(F f) && {
  return DelayedArray<U>::from_fn(std::move(shape_), [inner = std::move(fn_), f = std::move(f)](IndexView index) -> U {
    check_element_call_stack();
    return f(inner->call(index));
  });
}

}  // namespace corvane::model
