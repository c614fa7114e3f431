// Boxed<T>: an owned value that never has an inline form and is always
// interned. The string sort's values are Boxed strings; the box gives them
// a type identity of their own in the base-value registry.
#pragma once

#include <utility>

namespace sarvik {

template <class T>
struct Boxed {
  T value;

  Boxed() = default;
  explicit Boxed(T v) : value(std::move(v)) {}

  friend bool operator==(const Boxed& a, const Boxed& b) { return a.value == b.value; }
};

}  // namespace sarvik
