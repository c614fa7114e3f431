// Random seeds from the operating system and the xoshiro256** generator
// they seed (fresh names of lambda parameters are numbered with it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace corvane {

// 32 random bytes. Never all zero, the one state xoshiro256** cannot leave.
struct Nonce {
  std::array<std::uint8_t, 32> bytes{};

  // 32 bytes from getrandom; an all-zero draw is replaced by a fixed
  // non-zero value. Never fails: if the system's source is unavailable,
  // the bytes are mixed from clocks and a counter instead (the numbers
  // only need to be unlikely to repeat, not secret).
  static Nonce fresh();

  friend bool operator==(const Nonce&, const Nonce&) = default;
};

// Test hook: while set, Nonce::fresh takes these bytes instead of drawing
// them (the all-zero replacement still applies). std::nullopt restores the
// system source. Returns the previous setting.
std::optional<Nonce> set_nonce_source_for_testing(std::optional<Nonce> fixed);

// One step of splitmix64: advances `state` by the golden-ratio increment
// and returns the mixed value. Seeds xoshiro256** from one 64-bit number.
std::uint64_t splitmix64(std::uint64_t& state);

// The published xoshiro256** generator over four 64-bit words of state.
class Xoshiro256StarStar {
 public:
  explicit Xoshiro256StarStar(std::array<std::uint64_t, 4> s) : s_(s) {}

  // The state is the nonce's bytes read as four little-endian 64-bit
  // words, in order.
  static Xoshiro256StarStar from_nonce(const Nonce& nonce);

  // The next output, taken before the state advances.
  std::uint64_t next();

  const std::array<std::uint64_t, 4>& state() const { return s_; }

 private:
  std::array<std::uint64_t, 4> s_;
};

}  // namespace corvane
