// GenerationRng: the random generator of one random-data generation run
// (xoshiro256**, seeded through splitmix64 or from a nonce), with the
// integer draws every sampling step is built from. Every draw is fixed down
// to the outputs it consumes and its arithmetic, so a seed reproduces the
// data bit for bit on every machine; no <random> engine or distribution is
// used, since their outputs are implementation-defined.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "support/nonce.h"

namespace corvane::compiler {

class GenerationRng {
 public:
  // The four words are four splitmix64 steps from `seed`.
  static GenerationRng from_seed(std::uint64_t seed);
  // The nonce's bytes as four little-endian words (an all-zero nonce never
  // comes from Nonce::fresh, which replaces it by the seed-0 state).
  static GenerationRng from_nonce(const Nonce& nonce);
  // 32 bytes of system randomness (Nonce::fresh).
  static GenerationRng from_system();

  std::uint64_t next_u64() { return engine_.next(); }
  // The upper half of the next 64-bit output.
  std::uint32_t next_u32() { return static_cast<std::uint32_t>(engine_.next() >> 32); }

  // A number in [lo, hi] by the widening multiply with one correction
  // draw; 32-bit outputs when hi < 2^32. Nothing (and no draw) when hi < lo.
  std::optional<std::uint64_t> uniform_inclusive(std::uint64_t lo, std::uint64_t hi);
  // A number in [lo, hi); the width of the arithmetic is chosen on hi. An
  // empty interval is an InternalError ("cannot sample empty range").
  std::uint64_t uniform_below(std::uint64_t lo, std::uint64_t hi);
  // A number in [0, n), n > 0, always with 64-bit outputs.
  std::uint64_t below_u64(std::uint64_t n);

  // Unit draws from one 64-bit output each: U52 in [0, 1) with 52 random
  // bits, U53 in [0, 1), Uoc in (0, 1], Uopen in (0, 1).
  double u52();
  double u53();
  double uoc();
  double uopen();

  const std::array<std::uint64_t, 4>& state() const { return engine_.state(); }

 private:
  explicit GenerationRng(Xoshiro256StarStar engine) : engine_(engine) {}
  std::uint64_t inclusive_32(std::uint32_t lo, std::uint32_t hi);
  std::uint64_t inclusive_64(std::uint64_t lo, std::uint64_t hi);
  Xoshiro256StarStar engine_;
};

}  // namespace corvane::compiler
