// Term keys of the three term-map kinds and their products. Keys hash with
// unseeded 64-bit FNV-1a, so a map's iteration order depends only on the
// operations it has seen, never on a per-process seed.
#pragma once

#include <absl/container/inlined_vector.h>

#include <cstdint>
#include <initializer_list>
#include <span>

#include "zelqa/ids.h"

namespace zelqa {

class Fnv1a {
 public:
  void word(std::uint64_t w) {
    for (int i = 0; i < 8; ++i) {
      state_ ^= (w >> (8 * i)) & 0xFF;
      state_ *= 0x100000001b3ull;
    }
  }
  std::uint64_t finish() const { return state_; }

 private:
  std::uint64_t state_ = 0xcbf29ce484222325ull;
};

// Variable(id) or Constant.
class LinearTermKey {
 public:
  static constexpr LinearTermKey variable(VariableID id) { return LinearTermKey(id.value, false); }
  static constexpr LinearTermKey constant() { return LinearTermKey(0, true); }

  bool is_constant() const { return constant_; }
  VariableID id() const { return VariableID(id_); }
  int degree() const { return constant_ ? 0 : 1; }

  friend bool operator==(const LinearTermKey&, const LinearTermKey&) = default;

 private:
  constexpr LinearTermKey(std::uint64_t id, bool c) : id_(id), constant_(c) {}
  std::uint64_t id_;
  bool constant_;
};

// Pair(lower, upper) with lower <= upper, Variable(id) or Constant.
class QuadraticTermKey {
 public:
  enum class Tag : std::uint8_t { Pair = 0, Variable = 1, Constant = 2 };

  // Orders the two ids, so pair(5, 3) is Pair(3, 5).
  static QuadraticTermKey pair(VariableID a, VariableID b) {
    return a <= b ? QuadraticTermKey(Tag::Pair, a.value, b.value) : QuadraticTermKey(Tag::Pair, b.value, a.value);
  }
  static QuadraticTermKey variable(VariableID id) { return QuadraticTermKey(Tag::Variable, id.value, 0); }
  static QuadraticTermKey constant() { return QuadraticTermKey(Tag::Constant, 0, 0); }
  static QuadraticTermKey from(const LinearTermKey& k) { return k.is_constant() ? constant() : variable(k.id()); }

  Tag tag() const { return tag_; }
  VariableID lower() const { return VariableID(a_); }  // Pair: lower id; Variable: the id
  VariableID upper() const { return VariableID(b_); }  // Pair only
  int degree() const { return tag_ == Tag::Pair ? 2 : tag_ == Tag::Variable ? 1 : 0; }

  friend bool operator==(const QuadraticTermKey&, const QuadraticTermKey&) = default;

 private:
  QuadraticTermKey(Tag t, std::uint64_t a, std::uint64_t b) : a_(a), b_(b), tag_(t) {}
  std::uint64_t a_;
  std::uint64_t b_;
  Tag tag_;
};

// The ascending ids of a product of variables, repetitions kept; empty for
// the constant term. Up to three ids are held inline.
class MonomialKey {
 public:
  using Ids = absl::InlinedVector<std::uint64_t, 3>;

  MonomialKey() = default;
  // Sorts the ids (ascending, duplicates kept).
  static MonomialKey from_ids(Ids ids);
  static MonomialKey from_ids(std::initializer_list<std::uint64_t> ids) { return from_ids(Ids(ids)); }
  static MonomialKey from(const LinearTermKey& k);
  static MonomialKey from(const QuadraticTermKey& k);

  std::span<const std::uint64_t> ids() const { return {ids_.data(), ids_.size()}; }
  int degree() const { return static_cast<int>(ids_.size()); }
  bool is_constant() const { return ids_.empty(); }

  friend bool operator==(const MonomialKey&, const MonomialKey&) = default;

 private:
  Ids ids_;
};

// key_ids: the variable ids a key names, in key order.
void append_key_ids(const LinearTermKey& k, MonomialKey::Ids& out);
void append_key_ids(const QuadraticTermKey& k, MonomialKey::Ids& out);
void append_key_ids(const MonomialKey& k, MonomialKey::Ids& out);

// Variable x Variable -> Pair(min, max); Constant is neutral.
QuadraticTermKey linear_key_product(const LinearTermKey& a, const LinearTermKey& b);

// All ids of both keys, sorted.
template <class A, class B>
MonomialKey monomial_product(const A& a, const B& b) {
  MonomialKey::Ids ids;
  append_key_ids(a, ids);
  append_key_ids(b, ids);
  return MonomialKey::from_ids(std::move(ids));
}

struct TermKeyHash {
  std::size_t operator()(const LinearTermKey& k) const;
  std::size_t operator()(const QuadraticTermKey& k) const;
  std::size_t operator()(const MonomialKey& k) const;
};

}  // namespace zelqa
