// 2^k as a GMP integer, for the big-number tests. One definition, since the
// test sources are compiled in shared batches.
#pragma once

#include <gmpxx.h>

namespace big_number_test {

inline mpz_class pow2(unsigned long k) {
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 2, k);
  return r;
}

}  // namespace big_number_test
