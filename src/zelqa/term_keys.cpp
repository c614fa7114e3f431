// Term keys: canonical forms, products and hashing.
#include "zelqa/term_keys.h"

#include <algorithm>

namespace zelqa {

MonomialKey MonomialKey::from_ids(Ids ids) {
  // Equality and hashing go id by id, so sorting makes {5, 3} and {3, 5} one key; {3, 3} keeps
  // both ids.
  std::sort(ids.begin(), ids.end());
  MonomialKey k;
  k.ids_ = std::move(ids);
  return k;
}

MonomialKey MonomialKey::from(const LinearTermKey& k) {
  MonomialKey m;
  append_key_ids(k, m.ids_);
  return m;
}

MonomialKey MonomialKey::from(const QuadraticTermKey& k) {
  MonomialKey m;
  // No sort is needed: pair() stores lower <= upper, so the ids arrive ascending.
  append_key_ids(k, m.ids_);
  return m;
}

void append_key_ids(const LinearTermKey& k, MonomialKey::Ids& out) {
  // Adds to `out` without clearing it, which lets monomial_product gather both factors' ids in one
  // list.
  if (!k.is_constant()) out.push_back(k.id().value);
}

void append_key_ids(const QuadraticTermKey& k, MonomialKey::Ids& out) {
  switch (k.tag()) {
    case QuadraticTermKey::Tag::Pair:
      out.push_back(k.lower().value);
      out.push_back(k.upper().value);
      break;
    case QuadraticTermKey::Tag::Variable:
      out.push_back(k.lower().value);
      break;
    case QuadraticTermKey::Tag::Constant:
      break;
  }
}

void append_key_ids(const MonomialKey& k, MonomialKey::Ids& out) {
  auto ids = k.ids();
  out.insert(out.end(), ids.begin(), ids.end());
}

QuadraticTermKey linear_key_product(const LinearTermKey& a, const LinearTermKey& b) {
  // With two constants this returns b converted, which is Constant again.
  if (a.is_constant()) return QuadraticTermKey::from(b);
  if (b.is_constant()) return QuadraticTermKey::from(a);
  return QuadraticTermKey::pair(a.id(), b.id());
}

std::size_t TermKeyHash::operator()(const LinearTermKey& k) const {
  Fnv1a h;
  // The kind is hashed first because Constant also stores id 0 and must differ from variable 0.
  h.word(k.is_constant() ? 1 : 0);
  if (!k.is_constant()) h.word(k.id().value);
  return h.finish();
}

std::size_t TermKeyHash::operator()(const QuadraticTermKey& k) const {
  Fnv1a h;
  h.word(static_cast<std::uint64_t>(k.tag()));
  // Fields the tag leaves unused are zero in every key, so skipping them loses nothing.
  if (k.tag() != QuadraticTermKey::Tag::Constant) h.word(k.lower().value);
  if (k.tag() == QuadraticTermKey::Tag::Pair) h.word(k.upper().value);
  return h.finish();
}

std::size_t TermKeyHash::operator()(const MonomialKey& k) const {
  Fnv1a h;
  // The count leads: {3, 5} feeds 2, 3, 5, and the constant key a single 0.
  h.word(k.ids().size());
  for (auto id : k.ids()) h.word(id);
  return h.finish();
}

}  // namespace zelqa
