// BigInt and BigRat: arbitrary-precision integers and rationals as base
// values, thin wrappers over GMP's C++ classes (the 64-bit MachineRational
// has its own header). A BigRat is always in lowest terms with a positive
// denominator, so equal numbers are equal values. Their arithmetic lives
// with the primitives that use them.
#pragma once

#include <gmpxx.h>

#include <compare>
#include <string>
#include <utility>

#include "sarvik/core-relations/base_values/machine_rational.h"

namespace sarvik {

struct BigInt {
  mpz_class value;

  BigInt() = default;
  explicit BigInt(mpz_class v) : value(std::move(v)) {}
  explicit BigInt(long v) : value(v) {}

  friend bool operator==(const BigInt& a, const BigInt& b) { return cmp(a.value, b.value) == 0; }
  friend std::strong_ordering operator<=>(const BigInt& a, const BigInt& b) { return cmp(a.value, b.value) <=> 0; }
  std::string to_string() const { return value.get_str(10); }
};

struct BigRat {
  mpq_class value;

  BigRat() = default;
  explicit BigRat(mpq_class v) : value(std::move(v)) { value.canonicalize(); }
  BigRat(const mpz_class& numer, const mpz_class& denom) : value(numer, denom) { value.canonicalize(); }

  friend bool operator==(const BigRat& a, const BigRat& b) { return cmp(a.value, b.value) == 0; }
  friend std::strong_ordering operator<=>(const BigRat& a, const BigRat& b) { return cmp(a.value, b.value) <=> 0; }
};

// The unit value: one value, never stored.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

}  // namespace sarvik
