// Axis reductions of delayed arrays: sum_over_axes, product_over_axes and
// fold_over_axes, generic over the element operations. The result lacks the
// reduced axes; its element at an index is the left fold, accumulator
// first, over the block of operand elements that index selects, visited in
// row-major order (the highest reduced axis fastest). Nothing is computed
// when a reduction is built, and nothing is cached: each element request
// folds its block again.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "corvane_model/delayed_array.h"

namespace corvane::model {

namespace detail {
// The reduced axes (the given ones below ndim, ascending, each once), their
// lengths in that order, and the shape that remains.
struct AxisSplit {
  std::vector<std::size_t> kept;
  ArrayDims removed;
  ArrayDims remaining;
};
AxisSplit split_axes(const ArrayDims& shape, IndexView axes);
// The operand index made of `outer` (one position per remaining axis) with
// sub[j] inserted at kept[j], in ascending order.
ArrayIndex full_index(IndexView outer, const std::vector<std::size_t>& kept, IndexView sub);

// start() gives a fresh accumulator; step(acc, element) combines in place.
template <class T, class Start, class Step>
DelayedArray<T> reduce_over_axes(DelayedArray<T> a, IndexView axes, Start start, Step step) {
  AxisSplit split = split_axes(a.shape(), axes);
  if (split.kept.empty()) return a;
  const std::size_t outer_rank = split.remaining.size();
  return DelayedArray<T>::from_fn(
      std::move(split.remaining),
      [inner = a.element_fn(), kept = std::move(split.kept), removed = std::move(split.removed), outer_rank,
       start = std::move(start), step = std::move(step)](IndexView outer) -> T {
        check_element_call_stack();
        if (outer.size() != outer_rank) throw InternalError("Index out of bounds");
        T acc = start();
        for (IndexCursor c(removed); !c.done(); c.advance()) step(acc, inner->call(full_index(outer, kept, c.index())));
        return acc;
      });
}
}  // namespace detail

// ((zero + x0) + x1) + ... over the reduced axes; Add: T(T&&, T&&) const.
// Axes not below ndim are ignored; when none remains the operand is
// returned unchanged. A block with a zero-length axis gives `zero`.
template <class T, class Add>
DelayedArray<T> sum_over_axes(DelayedArray<T> a, IndexView axes, T zero, Add add) {
  return detail::reduce_over_axes(
      std::move(a), axes, [zero = std::move(zero)] { return T(zero); },
      [add = std::move(add)](T& acc, T&& x) { acc = add(std::move(acc), std::move(x)); });
}

// ((one * x0) * x1) * ...; as sum_over_axes.
template <class T, class Mul>
DelayedArray<T> product_over_axes(DelayedArray<T> a, IndexView axes, T one, Mul mul) {
  return sum_over_axes(std::move(a), axes, std::move(one), std::move(mul));
}

// A fold with an optional start: an absent accumulator takes the element as
// it is; a present one becomes combine(acc, element), which needs the
// element present (an absent one is an InternalError). Combine: T(T&&, T&&)
// const. Minimum and maximum use it with no start over present elements.
template <class T, class Combine>
DelayedArray<std::optional<T>> fold_over_axes(DelayedArray<std::optional<T>> a, IndexView axes,
                                              std::optional<T> start, Combine combine) {
  using Opt = std::optional<T>;
  return detail::reduce_over_axes(
      std::move(a), axes, [start = std::move(start)] { return Opt(start); },
      [combine = std::move(combine)](Opt& acc, Opt&& x) {
        if (!acc) {
          acc = std::move(x);
          return;
        }
        if (!x) throw InternalError("an absent element met a present accumulator in a fold over axes");
        acc = combine(std::move(*acc), std::move(*x));
      });
}

}  // namespace corvane::model
