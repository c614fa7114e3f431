// A growing buffer for the encoder's tests, shared by those that encode
// instances through one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>

#include "zelqa/record_encoding.h"

namespace zelqa::fixtures {

// A growing buffer that moves its bytes to a new string at every call, as
// a reallocation may, so that a write through a stale position shows; it
// can be told to fail at its n-th call.
class MovingBuffer final : public GrowingBuffer {
 public:
  explicit MovingBuffer(int fail_at = -1) : fail_at_(fail_at) {}

  char* reserve(std::size_t capacity, std::size_t used) override {
    if (calls_++ == fail_at_) throw std::bad_alloc();
    EXPECT_LE(used, bytes_.size());
    EXPECT_GE(capacity, used);
    std::string moved(capacity, '\xee');
    std::copy(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(used, bytes_.size())),
              moved.begin());
    bytes_ = std::move(moved);
    return bytes_.data();
  }
  void finish(std::size_t size) override {
    EXPECT_LE(size, bytes_.size());
    bytes_.resize(size);
    finished_ = true;
  }

  std::string bytes() const {
    EXPECT_TRUE(finished_);
    return bytes_;
  }
  int calls() const { return calls_; }

 private:
  std::string bytes_;
  int calls_ = 0;
  int fail_at_;
  bool finished_ = false;
};

}  // namespace zelqa::fixtures
