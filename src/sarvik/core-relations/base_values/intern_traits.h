// InternTraits<T>: how an intern table hashes, compares and prints a base
// value of type T. Equal values hash alike: a float's hash reads its
// canonical bits, a big rational's the quotients of its continued fraction
// (a machine rational is in lowest terms, so its fields serve).
// A later base-value type adds its traits where it is defined.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "sarvik/core-relations/base_values/big_number.h"
#include "sarvik/core-relations/base_values/boxed.h"
#include "sarvik/core-relations/hash.h"
#include "sarvik/numeric-id/ordered_double.h"

namespace sarvik {

template <class T>
struct InternTraits;

template <>
struct InternTraits<std::int64_t> {
  static std::uint64_t hash(std::int64_t v) { return std::rotl(static_cast<std::uint64_t>(v) * kHashMultiplier, 26); }
  static bool equal(std::int64_t a, std::int64_t b) { return a == b; }
  static std::string fmt(std::int64_t v) { return std::to_string(v); }
};

template <>
struct InternTraits<OrderedDouble> {
  static std::uint64_t hash(OrderedDouble v) { return std::rotl(v.canonical_bits() * kHashMultiplier, 26); }
  static bool equal(OrderedDouble a, OrderedDouble b) { return a == b; }
  static std::string fmt(OrderedDouble v);
};

template <>
struct InternTraits<std::string> {
  static std::uint64_t hash(const std::string& s) {
    ValueHasher h;
    h.add_str(s);
    return h.finish();
  }
  static bool equal(const std::string& a, const std::string& b) { return a == b; }
  static std::string fmt(const std::string& s);
};

template <>
struct InternTraits<bool> {
  static std::uint64_t hash(bool b) { return std::rotl(std::uint64_t{b} * kHashMultiplier, 26); }
  static bool equal(bool a, bool b) { return a == b; }
  static std::string fmt(bool b) { return b ? "true" : "false"; }
};

template <>
struct InternTraits<Unit> {
  static std::uint64_t hash(Unit) { return 0; }
  static bool equal(Unit, Unit) { return true; }
  static std::string fmt(Unit) { return "()"; }
};

// Sign tag (negative 0, zero 1, positive 2); unless zero, the number of
// 64-bit magnitude words and the words as one byte string.
void hash_big_int(ValueHasher& h, const mpz_class& v);

template <>
struct InternTraits<BigInt> {
  static std::uint64_t hash(const BigInt& v) {
    ValueHasher h;
    hash_big_int(h, v.value);
    return h.finish();
  }
  static bool equal(const BigInt& a, const BigInt& b) { return a == b; }
  static std::string fmt(const BigInt& v) { return v.to_string(); }
};

template <>
struct InternTraits<BigRat> {
  static std::uint64_t hash(const BigRat& v);
  static bool equal(const BigRat& a, const BigRat& b) { return a == b; }
  static std::string fmt(const BigRat& v);
};

template <>
struct InternTraits<MachineRational> {
  static std::uint64_t hash(const MachineRational& v);
  static bool equal(const MachineRational& a, const MachineRational& b) { return a == b; }
  static std::string fmt(const MachineRational& v);
};

// A box hashes, compares and prints as the value it holds.
template <class T>
struct InternTraits<Boxed<T>> {
  static std::uint64_t hash(const Boxed<T>& v) { return InternTraits<T>::hash(v.value); }
  static bool equal(const Boxed<T>& a, const Boxed<T>& b) { return InternTraits<T>::equal(a.value, b.value); }
  static std::string fmt(const Boxed<T>& v) { return InternTraits<T>::fmt(v.value); }
};

}  // namespace sarvik
