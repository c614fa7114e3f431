// The generator's seeding and its integer and unit draws.
#include "corvane_zelqa_compiler/generation/generation_rng.h"

#include <bit>

#include "support/internal_error.h"

namespace corvane::compiler {

// Turns the engine's raw outputs into bounded integers and unit doubles. The public integer draws
// pick a 32-bit or 64-bit helper, which scales one output by a widening multiply and sometimes
// takes a second one. The number of outputs used is part of the reproducible sequence, so an added
// or dropped draw shifts every later value.
GenerationRng GenerationRng::from_seed(std::uint64_t seed) {
  std::array<std::uint64_t, 4> s{};
  for (auto& word : s) word = splitmix64(seed);
  return GenerationRng(Xoshiro256StarStar(s));
}

GenerationRng GenerationRng::from_nonce(const Nonce& nonce) {
  return GenerationRng(Xoshiro256StarStar::from_nonce(nonce));
}

GenerationRng GenerationRng::from_system() { return from_nonce(Nonce::fresh()); }

// r = hi - lo + 1 modulo 2^32; r = 0 is the full 32-bit range.
std::uint64_t GenerationRng::inclusive_32(std::uint32_t lo, std::uint32_t hi) {
  const std::uint32_t r = hi - lo + 1U;
  if (r == 0) return static_cast<std::uint64_t>(lo) + next_u32();
  // The high half of m lies in [0, r - 1]. For [1, 5], r is 5; an output of 2^31 gives m = 2.5 *
  // 2^32, so high is 2 and the result 3.
  const std::uint64_t m = static_cast<std::uint64_t>(next_u32()) * r;
  std::uint32_t high = static_cast<std::uint32_t>(m >> 32);
  const auto low = static_cast<std::uint32_t>(m);
  // h2 is at most r - 1, so only a low half above 2^32 - r can carry. When high is already r - 1,
  // low is at most 2^32 - r, so the result never passes hi.
  if (low > static_cast<std::uint32_t>(0U - r)) {
    const auto h2 = static_cast<std::uint32_t>((static_cast<std::uint64_t>(next_u32()) * r) >> 32);
    if (static_cast<std::uint32_t>(low + h2) < low) ++high;
  }
  return static_cast<std::uint64_t>(lo + high);
}

std::uint64_t GenerationRng::inclusive_64(std::uint64_t lo, std::uint64_t hi) {
  const std::uint64_t r = hi - lo + 1U;
  if (r == 0) return lo + next_u64();
  const unsigned __int128 m = static_cast<unsigned __int128>(next_u64()) * r;
  std::uint64_t high = static_cast<std::uint64_t>(m >> 64);
  const auto low = static_cast<std::uint64_t>(m);
  if (low > 0U - r) {
    const auto h2 = static_cast<std::uint64_t>((static_cast<unsigned __int128>(next_u64()) * r) >> 64);
    if (low + h2 < low) ++high;
  }
  return lo + high;
}

std::optional<std::uint64_t> GenerationRng::uniform_inclusive(std::uint64_t lo, std::uint64_t hi) {
  if (hi < lo) return std::nullopt;
  if (hi < (std::uint64_t{1} << 32)) return inclusive_32(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi));
  return inclusive_64(lo, hi);
}

std::uint64_t GenerationRng::uniform_below(std::uint64_t lo, std::uint64_t hi) {
  if (lo >= hi) throw InternalError("cannot sample empty range");
  // The test is on hi, not hi - 1: an upper end of exactly 2^32 takes the 64-bit path although its
  // largest value fits 32 bits.
  if (hi < (std::uint64_t{1} << 32)) {
    return inclusive_32(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi - 1));
  }
  return inclusive_64(lo, hi - 1);
}

std::uint64_t GenerationRng::below_u64(std::uint64_t n) {
  if (n == 0) throw InternalError("cannot sample empty range");
  return inclusive_64(0, n - 1);
}

namespace {
// The bits of 1.0: filling the 52 fraction bits with random ones gives a double in [1, 2).
constexpr std::uint64_t kOneBits = 0x3FF0000000000000ULL;
constexpr double kTwoPowMinus53 = 1.0 / 9007199254740992.0;
}  // namespace

double GenerationRng::u52() { return std::bit_cast<double>((next_u64() >> 12) | kOneBits) - 1.0; }
double GenerationRng::u53() { return static_cast<double>(next_u64() >> 11) * kTwoPowMinus53; }
// Adding 1 moves the integer from [0, 2^53 - 1] to [1, 2^53], which shuts out 0 and lets 1 in.
double GenerationRng::uoc() { return static_cast<double>((next_u64() >> 11) + 1) * kTwoPowMinus53; }
double GenerationRng::uopen() {
  // Subtracting 2^-53 less than 1 puts the least result at 2^-53 and the greatest at 1 - 2^-53.
  return std::bit_cast<double>((next_u64() >> 12) | kOneBits) - (1.0 - kTwoPowMinus53);
}

}  // namespace corvane::compiler
