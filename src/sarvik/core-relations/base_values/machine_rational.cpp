// MachineRational's normalisation.
#include "sarvik/core-relations/base_values/machine_rational.h"

#include <limits>
#include <numeric>

namespace sarvik {
namespace {

// |v| as an unsigned value: -2^63 has no signed magnitude.
std::uint64_t rational_magnitude(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

}  // namespace

std::optional<MachineRational> MachineRational::normalise(std::int64_t numer, std::int64_t denom) {
  if (denom == 0) return std::nullopt;
  if (numer == 0) return MachineRational(0, 1);
  if (numer == denom) return MachineRational(1, 1);
  const std::uint64_t g = std::gcd(rational_magnitude(numer), rational_magnitude(denom));
  // Dividing by a gcd of at least 1 keeps both within range, except
  // -2^63 / 1, which stays -2^63.
  std::int64_t n = g == 1 ? numer : static_cast<std::int64_t>(static_cast<__int128>(numer) / static_cast<__int128>(g));
  std::int64_t d = g == 1 ? denom : static_cast<std::int64_t>(static_cast<__int128>(denom) / static_cast<__int128>(g));
  if (d > 0) return MachineRational(n, d);
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (n == kMin || d == kMin) return std::nullopt;
  return MachineRational(-n, -d);
}

}  // namespace sarvik
