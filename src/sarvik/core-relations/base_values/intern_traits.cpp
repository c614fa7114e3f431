// Hashes and debug forms of the base values that need more than a line.
#include "sarvik/core-relations/base_values/intern_traits.h"

#include <fmt/format.h>

#include <cstring>
#include <vector>

#include "support/print_quote.h"

namespace sarvik {

std::string InternTraits<OrderedDouble>::fmt(OrderedDouble v) { return corvane::format_float_debug(v.value()); }

std::string InternTraits<std::string>::fmt(const std::string& s) { return corvane::quoted(s); }

void hash_big_int(ValueHasher& h, const mpz_class& v) {
  int sign = sgn(v);
  h.add(static_cast<std::uint64_t>(sign + 1));
  if (sign == 0) return;
  std::size_t count = 0;
  std::vector<std::uint64_t> words((mpz_sizeinbase(v.get_mpz_t(), 2) + 63) / 64);
  mpz_export(words.data(), &count, -1, sizeof(std::uint64_t), 0, 0, v.get_mpz_t());
  words.resize(count);
  h.add(count);
  std::string bytes(count * 8, '\0');
  std::memcpy(bytes.data(), words.data(), bytes.size());
  h.add_bytes(bytes);
}

// Equal rationals have the same continued fraction: each floor quotient is
// hashed, then the final zero divisor.
std::uint64_t InternTraits<BigRat>::hash(const BigRat& v) {
  ValueHasher h;
  mpz_class a = v.value.get_num();
  mpz_class b = v.value.get_den();
  while (b != 0) {
    mpz_class q;
    mpz_class r;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    hash_big_int(h, q);
    a = std::move(b);
    b = std::move(r);
  }
  hash_big_int(h, b);
  return h.finish();
}

std::string InternTraits<BigRat>::fmt(const BigRat& v) {
  return fmt::format("Ratio {{ numer: {}, denom: {} }}", v.value.get_num().get_str(10), v.value.get_den().get_str(10));
}

// Values are in lowest terms, so equal rationals have equal fields.
std::uint64_t InternTraits<MachineRational>::hash(const MachineRational& v) {
  ValueHasher h;
  h.add(static_cast<std::uint64_t>(v.numer()));
  h.add(static_cast<std::uint64_t>(v.denom()));
  return h.finish();
}

std::string InternTraits<MachineRational>::fmt(const MachineRational& v) {
  return fmt::format("Ratio {{ numer: {}, denom: {} }}", v.numer(), v.denom());
}

}  // namespace sarvik
