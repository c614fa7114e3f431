// The byte-string step of the value hash.
#include "sarvik/core-relations/hash.h"

#include <cstring>

namespace sarvik {
namespace {

// Folds the 128-bit product to 64 bits by xoring its halves, so the high half counts too. A zero
// operand gives 0.
std::uint64_t mix(std::uint64_t x, std::uint64_t y) {
  unsigned __int128 full = static_cast<unsigned __int128>(x) * y;
  return static_cast<std::uint64_t>(full) ^ static_cast<std::uint64_t>(full >> 64);
}

std::uint64_t word64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;  // little-endian machines only, as every supported one is
}

std::uint64_t word32(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

}  // namespace

std::uint64_t byte_string_word(std::string_view bytes) {
  const char* b = bytes.data();
  const std::size_t n = bytes.size();
  std::uint64_t s0 = 0x243f6a8885a308d3ull;
  std::uint64_t s1 = 0x13198a2e03707344ull;
  if (n <= 16) {
    if (n >= 8) {
      s0 ^= word64(b);
      // The two words overlap when n < 16: n = 10 reads bytes 0-7 and 2-9.
      s1 ^= word64(b + n - 8);
    } else if (n >= 4) {
      s0 ^= word32(b);
      s1 ^= word32(b + n - 4);
    } else if (n > 0) {
      auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(b[i])); };
      s0 ^= byte(0);
      s1 ^= byte(n - 1) << 8 | byte(n / 2);
    }
  } else {
    // Stops short of the last 16 bytes, which the tail reads: n = 40 mixes the blocks at 0 and 16,
    // then takes the words at 24 and 32.
    for (std::size_t o = 0; o < n - 16; o += 16) {
      std::uint64_t t = mix(s0 ^ word64(b + o), 0xa4093822299f31d0ull ^ word64(b + o + 8));
      s0 = s1;
      s1 = t;
    }
    s0 ^= word64(b + n - 16);
    s1 ^= word64(b + n - 8);
  }
  // The length separates strings that load the same words, such as "a" and "aa".
  return mix(s0, s1) ^ n;
}

void ValueHasher::add_bytes(std::string_view bytes) { add(byte_string_word(bytes)); }

}  // namespace sarvik
