// Equality and hashing of delayed arrays, generic over the element
// operations. Both walk the elements in row-major order and compute each
// once per walk.
#pragma once

#include <utility>

#include "corvane_model/delayed_array.h"
#include "support/hasher.h"

namespace corvane::model {

// Equal shapes (same number of axes, same lengths), then the elements
// pairwise in row-major order by eq(const T&, const T&), stopping at the
// first unequal pair. Arrays of equal shape with a zero-length axis are
// equal.
template <class T, class Eq>
bool delayed_arrays_equal(const DelayedArray<T>& a, const DelayedArray<T>& b, Eq&& eq) {
  if (a.shape() != b.shape()) return false;
  for (IndexCursor c(a.shape()); !c.done(); c.advance()) {
    const T x = a.call_element(c.index());
    const T y = b.call_element(c.index());
    if (!eq(x, y)) return false;
  }
  return true;
}

// Feeds the number of axes, every axis length (one word each), then, when
// no axis is 0, every element in row-major order through
// hash_element(Hasher&, const T&). Arrays of shapes (0, 5) and (5, 0) feed
// different words.
template <class T, class H>
void hash_delayed_array(const DelayedArray<T>& a, Hasher& h, H&& hash_element) {
  h.u64(a.ndim());
  for (std::uint64_t d : a.shape()) h.u64(d);
  for (IndexCursor c(a.shape()); !c.done(); c.advance()) {
    const T x = a.call_element(c.index());
    hash_element(h, x);
  }
}

}  // namespace corvane::model
