// Hasher: the streaming hasher that structural hashing feeds. It accepts
// 64-bit and 32-bit integers, single bytes and byte strings; the mixing is a
// multiply-xorshift chain, fast and well distributed for hash-map keys.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane {

class Hasher {
 public:
  explicit Hasher(std::uint64_t seed = 0x9E3779B97F4A7C15ull) : state_(seed) {}

  void u64(std::uint64_t v) { state_ = mix(state_ ^ v) + 0x2545F4914F6CDD1Dull; }
  void u32(std::uint32_t v) { u64(0x100000000ull | v); }
  void byte(std::uint8_t v) { u64(0x200000000ull | v); }
  // A string feeds its bytes followed by the byte 0xFF, so that adjacent
  // strings cannot run into each other.
  void str(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      u64(w);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, s.data() + i, s.size() - i);
    u64(tail ^ (std::uint64_t{0xFF} << (8 * (s.size() - i))));
  }

  std::uint64_t finish() const { return mix(state_); }

  static std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 32;
    return x;
  }

 private:
  std::uint64_t state_;
};

}  // namespace corvane
