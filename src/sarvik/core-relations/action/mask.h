// Mask: the live rows of one action batch, one bit per match. Instructions
// whose lookup misses, whose call yields nothing or whose test fails clear
// the row's bit, and later instructions skip the row. The bits come from
// the thread's pool of bit sets and go back to it when the mask is dropped.
#pragma once

#include <cstddef>

#include "sarvik/core-relations/pool.h"

namespace sarvik {

class Mask {
 public:
  // `n` rows, all live.
  explicit Mask(std::size_t n) : bits_(pooled_bit_range(0, n)) {}
  Mask(Mask&&) noexcept = default;
  Mask& operator=(Mask&&) noexcept = default;
  Mask(const Mask&) = delete;
  Mask& operator=(const Mask&) = delete;

  // A copy in a bit set from the pool.
  Mask clone() const { return Mask(*this, 0); }
  // Hands the bits back to the pool now; the mask then has no rows.
  void release() { bits_ = Pooled<kBitSets>(); }

  std::size_t size() const { return bits_->size(); }
  bool is_live(std::size_t row) const { return bits_->test(row); }
  // Faults for a row at or beyond the size.
  void kill(std::size_t row);
  bool is_empty() const { return !bits_->any(); }
  std::size_t count_live() const { return bits_->count(); }

  // In place, with a mask of the same size: live in exactly one of the two,
  // or in either.
  void xor_with(const Mask& other);
  void union_with(const Mask& other);

  // Calls visit(row) for each live row in increasing order.
  template <class F>
  void for_each_live(F&& visit) const {
    const std::size_t n = size();
    for (std::size_t i = 0; i < n; ++i) {
      if (bits_->test(i)) visit(i);
    }
  }

 private:
  Mask(const Mask& other, int) : bits_() { bits_->copy_from(*other.bits_); }
  void check_same_size(const Mask& other) const;

  Pooled<kBitSets> bits_;
};

}  // namespace sarvik
