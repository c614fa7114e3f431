// OrderedDouble: the engine's one totally ordered double. Every NaN is one
// value, above every number (positive infinity included); -0.0 equals
// +0.0; the hash is that of the canonical bit pattern, so equal values hash
// alike. The stored double keeps its own bits: an intern table keeps the
// first of a class it sees, and decoding gives exactly that double.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>

namespace sarvik {

class OrderedDouble {
 public:
  constexpr OrderedDouble() = default;
  constexpr explicit OrderedDouble(double value) : value_(value) {}

  constexpr double value() const { return value_; }

  // The pattern the hash reads: the quiet NaN 0x7ff8000000000000 for every
  // NaN, that of +0.0 for either zero, the double's own otherwise.
  std::uint64_t canonical_bits() const {
    if (std::isnan(value_)) return 0x7ff8000000000000ull;
    return std::bit_cast<std::uint64_t>(value_ + 0.0);
  }

  friend bool operator==(OrderedDouble a, OrderedDouble b) {
    if (std::isnan(a.value_)) return std::isnan(b.value_);
    return a.value_ == b.value_;
  }

  // Equal values may still differ in their bits (the two zeros), so the
  // order is weak.
  friend std::weak_ordering operator<=>(OrderedDouble a, OrderedDouble b) {
    bool a_nan = std::isnan(a.value_);
    bool b_nan = std::isnan(b.value_);
    if (a_nan && b_nan) return std::weak_ordering::equivalent;
    if (a_nan) return std::weak_ordering::greater;
    if (b_nan) return std::weak_ordering::less;
    if (a.value_ < b.value_) return std::weak_ordering::less;
    if (b.value_ < a.value_) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
  }

  template <class H>
  friend H AbslHashValue(H h, OrderedDouble d) {
    return H::combine(std::move(h), d.canonical_bits());
  }

  friend std::ostream& operator<<(std::ostream& os, OrderedDouble d) { return os << "OrderedDouble(" << d.value_ << ')'; }

 private:
  double value_ = 0.0;
};

}  // namespace sarvik

template <>
struct std::hash<sarvik::OrderedDouble> {
  std::size_t operator()(sarvik::OrderedDouble d) const noexcept { return std::hash<std::uint64_t>{}(d.canonical_bits()); }
};
