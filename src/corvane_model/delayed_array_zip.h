// Pairing two delayed arrays element by element: zip_with combines the
// elements at each index with a given function, zip makes pairs. Both need
// equal shapes and compute nothing when built.
#pragma once

#include <type_traits>
#include <utility>

#include "corvane_model/delayed_array.h"

namespace corvane::model {

// An array of a's shape whose element at i is combine(a[i], b[i]), the
// element of a computed first; F: R(A&&, B&&) const. Arrays of different
// shapes give ShapeMismatch {a's shape, b's shape}.
template <class A, class B, class F, class R = std::invoke_result_t<const F&, A&&, B&&>>
Result<DelayedArray<R>, DelayedArrayError> zip_with(DelayedArray<A> a, DelayedArray<B> b, F combine) {
  if (a.shape() != b.shape()) return err(DelayedArrayError::shape_mismatch(a.shape(), b.shape()));
  ArrayDims shape = a.shape();
  return DelayedArray<R>::from_fn(std::move(shape), [fa = a.element_fn(), fb = b.element_fn(),
                                                     combine = std::move(combine)](IndexView index) -> R {
    check_element_call_stack();
    A x = fa->call(index);
    B y = fb->call(index);
    return combine(std::move(x), std::move(y));
  });
}

template <class A, class B>
Result<DelayedArray<std::pair<A, B>>, DelayedArrayError> zip(DelayedArray<A> a, DelayedArray<B> b) {
  return zip_with(std::move(a), std::move(b),
                  [](A&& x, B&& y) { return std::pair<A, B>(std::move(x), std::move(y)); });
}

}  // namespace corvane::model
