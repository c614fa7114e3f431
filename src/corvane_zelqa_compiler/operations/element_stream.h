// Element streams of delayed arrays: every element in row-major order (the
// last axis fastest), one at a time, behind a small boxed iterator
// interface with skipping. Problem assembly streams the instance-variable
// identifiers of a decision variable's array or dictionary through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "corvane_model/array_shape.h"
#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_model/element_fn.h"

namespace corvane::compiler {

// The generic iterator interface the streams are handed out behind.
template <class T>
class ElementIterator {
 public:
  virtual ~ElementIterator() = default;
  // The next element; once none is left, none stays left.
  virtual std::optional<T> next() = 0;
  // Passes over up to n elements; returns how many of the n were left
  // undone when the elements ran out (0 when all n were skipped).
  virtual std::uint64_t skip(std::uint64_t n) {
    for (std::uint64_t k = 0; k < n; ++k)
      if (!next()) return n - k;
    return 0;
  }
  // skip(n), then next(); nothing when the skip fell short.
  std::optional<T> nth(std::uint64_t n) {
    if (skip(n) != 0) return std::nullopt;
    return next();
  }
};

template <class T>
using BoxedElementStream = std::unique_ptr<ElementIterator<T>>;

// The walk of one array: an odometer over its shape and the array's shared
// element function. An array with an axis of length 0 starts exhausted; an
// array without axes has one element, at the empty index. Every element is
// computed when it is reached, skipped ones included (and released at
// once), so a stream and a walk by index call the element function alike.
template <class T>
class ElementStream final : public ElementIterator<T> {
 public:
  explicit ElementStream(const model::DelayedArray<T>& array)
      : cursor_(array.shape()), fn_(array.element_fn()) {}

  std::optional<T> next() override {
    if (cursor_.done()) return std::nullopt;
    // The index is taken before the odometer moves on: a failing element
    // function leaves the stream at the following element.
    const model::ArrayIndex index(cursor_.index().begin(), cursor_.index().end());
    cursor_.advance();
    return fn_->call(model::IndexView(index.data(), index.size()));
  }

  std::uint64_t skip(std::uint64_t n) override {
    for (std::uint64_t k = 0; k < n; ++k) {
      if (cursor_.done()) return n - k;
      const model::ArrayIndex index(cursor_.index().begin(), cursor_.index().end());
      cursor_.advance();
      (void)fn_->call(model::IndexView(index.data(), index.size()));
    }
    return 0;
  }

 private:
  model::IndexCursor cursor_;
  model::ElementFnRef<T> fn_;
};

// The stream of an array's elements, boxed.
template <class T>
BoxedElementStream<T> into_element_stream(model::DelayedArray<T> array) {
  return std::make_unique<ElementStream<T>>(array);
}

// The values of a dictionary over its key positions: element i is the
// value of the i-th key. Nothing is computed when it is built.
template <class T>
model::DelayedArray<T> dict_values_array(model::DelayedDict<T> dict) {
  model::ArrayDims shape = dict.keys().shape();
  return model::DelayedArray<T>::from_fn(std::move(shape), [dict = std::move(dict)](model::IndexView index) -> T {
    model::check_element_call_stack();
    return dict.get(dict.keys().call_element(index));
  });
}

// The values of a dictionary in the order of its keys, boxed.
template <class T>
BoxedElementStream<T> into_element_stream(model::DelayedDict<T> dict) {
  return into_element_stream(dict_values_array(std::move(dict)));
}

// The value of a decision variable as problem assembly holds it: an array
// of instance-variable identifiers (a shaped variable) or a dictionary of
// them (a dict-keyed variable), streamed in index or key order.
template <class T>
BoxedElementStream<T> into_element_stream(std::variant<model::DelayedArray<T>, model::DelayedDict<T>> value) {
  if (auto* a = std::get_if<0>(&value)) return into_element_stream(std::move(*a));
  return into_element_stream(std::move(std::get<1>(value)));
}

}  // namespace corvane::compiler
