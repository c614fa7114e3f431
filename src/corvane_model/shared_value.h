// Shared<V>: an immutable value behind an atomically counted handle. Delayed
// containers keep the data they read (lists, arrays, maps, placeholder data)
// this way, so cloning a container or a callable adds a reference and copies
// nothing; the last handle frees the value through Rc's iterative release.
#pragma once

#include <utility>

#include "support/rc.h"

namespace corvane::model {

template <class V>
struct SharedBox : RcObject {
  explicit SharedBox(V v) : value(std::move(v)) {}
  const V value;
};

template <class V>
using Shared = Rc<const SharedBox<V>>;

template <class V>
Shared<V> make_shared_value(V v) {
  return Shared<V>(new SharedBox<V>(std::move(v)));
}

}  // namespace corvane::model
