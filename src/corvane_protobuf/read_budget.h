// The allowance of one read: a unit per expression node built (once per
// reference, since shared nodes are read again for each) and a unit per
// dimension of a placeholder's `ndim`, at most max(2^20, 16 x input bytes).
// It bounds what a small hostile input can make the reader build.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace corvane::protobuf {

class ReadBudget {
 public:
  static constexpr std::uint64_t kFloor = std::uint64_t{1} << 20;
  static constexpr std::uint64_t kUnitsPerInputByte = 16;

  explicit ReadBudget(std::size_t input_bytes)
      : remaining_(std::max<std::uint64_t>(kFloor, kUnitsPerInputByte * static_cast<std::uint64_t>(input_bytes))) {}

  std::uint64_t remaining() const { return remaining_; }
  // Takes `units`, or takes nothing and fails when fewer remain.
  bool charge(std::uint64_t units) {
    if (units > remaining_) return false;
    remaining_ -= units;
    return true;
  }

 private:
  std::uint64_t remaining_;
};

}  // namespace corvane::protobuf
