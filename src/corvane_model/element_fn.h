// ElementFn<T>: the element function of a delayed array, a callable from an
// index to an element. Element functions are immutable and shared by
// reference count, so cloning an array or a callable is O(1), and a chain
// of wrapped functions (a million nested rolls) is freed without recursion
// by Rc's iterative release. A call through such a chain recurses once per
// wrapper; every wrapper checks the remaining C stack first and stops with
// an InternalError instead of overflowing it.
#pragma once

#include <utility>

#include "corvane_model/array_shape.h"
#include "support/rc.h"

namespace corvane::model {

template <class T>
class ElementFn : public RcObject {
 public:
  // The element at `index`, whose components the caller keeps below the
  // axis lengths. Functions over stored data check and throw InternalError.
  virtual T call(IndexView index) const = 0;
};

template <class T>
using ElementFnRef = Rc<const ElementFn<T>>;

// Stops with an InternalError when the calling thread's C stack is nearly
// exhausted; wrapping callables call it before calling what they wrap.
void check_element_call_stack();

namespace detail {
template <class T, class F>
class LambdaElementFn final : public ElementFn<T> {
 public:
  explicit LambdaElementFn(F f) : f_(std::move(f)) {}
  T call(IndexView index) const override { return f_(index); }

 private:
  const F f_;
};
}  // namespace detail

// An element function from a callable F: T(IndexView) const. Whatever F
// captures must not change after construction.
template <class T, class F>
ElementFnRef<T> make_element_fn(F f) {
  return ElementFnRef<T>(new detail::LambdaElementFn<T, F>(std::move(f)));
}

}  // namespace corvane::model
