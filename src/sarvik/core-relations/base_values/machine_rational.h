// MachineRational: an exact rational of two signed 64-bit integers, always
// in lowest terms with a positive denominator (zero is 0/1). It is built
// only through `normalise`, so every value keeps that form and equality,
// the intern hash and the debug form can read its two fields.
#pragma once

#include <cstdint>
#include <optional>

namespace sarvik {

class MachineRational {
 public:
  // 0/1.
  MachineRational() = default;

  // numer/denom in lowest terms with a positive denominator. None when the
  // denominator is 0, or when moving the sign to the numerator would
  // negate -2^63 (1/-2^63 has no 64-bit form).
  static std::optional<MachineRational> normalise(std::int64_t numer, std::int64_t denom);
  // An integer k as k/1.
  static MachineRational integer(std::int64_t k) { return MachineRational(k, 1); }

  std::int64_t numer() const { return numer_; }
  std::int64_t denom() const { return denom_; }

  friend bool operator==(const MachineRational&, const MachineRational&) = default;

 private:
  MachineRational(std::int64_t numer, std::int64_t denom) : numer_(numer), denom_(denom) {}

  std::int64_t numer_ = 0;
  std::int64_t denom_ = 1;
};

}  // namespace sarvik
