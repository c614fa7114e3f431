// The big-integer sort's term form.
#include "sarvik/sort/bigint.h"

#include "sarvik/sort/primitive_templates.h"

namespace sarvik {

TermId big_int_term(const mpz_class& v, TermDag& termdag) {
  return termdag.app("from-string", {termdag.lit(Literal::string(v.get_str(10)))});
}

TermId BigIntSort::reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag) {
  return big_int_term(base_values.unwrap<BigInt>(value).value, termdag);
}

void BigIntSort::register_primitives(FrontEndHost&) {}

}  // namespace sarvik
