// BitSet: a fixed-length set of bits in 128-bit blocks: the row masks of
// action batches. Bits at or beyond the length are always clear.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/internal_error.h"

namespace sarvik {

class BitSet {
 public:
  BitSet() = default;
  explicit BitSet(std::size_t length) { resize(length); }

  std::size_t size() const { return length_; }
  std::size_t block_count() const { return words_.size() / 2; }

  // Grows or shrinks to `length` bits; new bits are clear.
  void resize(std::size_t length) {
    // Value-initialised words are 0.
    words_.resize(((length + 127) / 128) * 2);
    if (length < length_) clear_tail(length);
    length_ = length;
  }

  bool test(std::size_t i) const { return i < length_ && ((words_[i / 64] >> (i % 64)) & 1) != 0; }
  void set(std::size_t i) {
    check(i);
    words_[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  void reset(std::size_t i) {
    check(i);
    words_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
  }

  // Sets bits [begin, end), growing to `end` bits first when needed.
  void set_range(std::size_t begin, std::size_t end) {
    if (begin > end) throw corvane::InternalError("attempting to set a malformed bit range");
    if (end > length_) resize(end);
    for (std::size_t i = begin; i < end;) {
      if (i % 64 == 0 && end - i >= 64) {
        words_[i / 64] = ~std::uint64_t{0};
        i += 64;
      } else {
        set(i);
        ++i;
      }
    }
  }

  // Clears every bit and the length; the blocks stay allocated.
  void clear() {
    std::fill(words_.begin(), words_.end(), 0);
    length_ = 0;
  }

  std::size_t count() const {
    std::size_t n = 0;
    for (std::uint64_t w : words_) n += static_cast<std::size_t>(std::popcount(w));
    return n;
  }
  bool any() const {
    for (std::uint64_t w : words_) {
      if (w != 0) return true;
    }
    return false;
  }

  // Becomes equal to `other`, reusing its blocks where they suffice.
  void copy_from(const BitSet& other) {
    if (words_.size() < other.words_.size()) words_.resize(other.words_.size(), 0);
    std::copy(other.words_.begin(), other.words_.end(), words_.begin());
    std::fill(words_.begin() + static_cast<std::ptrdiff_t>(other.words_.size()), words_.end(), 0);
    length_ = other.length_;
  }

  // In place, over the common length (the other set's bits beyond this
  // set's length are ignored).
  void xor_with(const BitSet& other) {
    for (std::size_t i = 0; i < words_.size() && i < other.words_.size(); ++i) words_[i] ^= other.words_[i];
    clear_tail(length_);
  }
  void union_with(const BitSet& other) {
    for (std::size_t i = 0; i < words_.size() && i < other.words_.size(); ++i) words_[i] |= other.words_[i];
    clear_tail(length_);
  }

  std::size_t capacity_blocks() const { return words_.capacity() / 2; }

  friend bool operator==(const BitSet& a, const BitSet& b) { return a.length_ == b.length_ && a.words_ == b.words_; }

 private:
  void check(std::size_t i) const {
    if (i >= length_) throw corvane::InternalError("bit index beyond the length of a bit set");
  }
  // Clears the bits from `length` on.
  void clear_tail(std::size_t length) {
    for (std::size_t w = (length + 63) / 64; w < words_.size(); ++w) words_[w] = 0;
    if (length % 64 != 0 && length / 64 < words_.size()) words_[length / 64] &= (std::uint64_t{1} << (length % 64)) - 1;
  }

  std::vector<std::uint64_t> words_;
  std::size_t length_ = 0;
};

}  // namespace sarvik
