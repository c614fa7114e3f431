// The number rule of value hashing and the matching number equality.
#include "corvane_model/value_hash.h"

#include <bit>
#include <cmath>

namespace corvane::model {

std::uint64_t number_hash_word(const ast::Number& n) {
  const double d = n.as_double();
  if (std::isnan(d)) return 0x7FF8000000000000ull;
  return std::bit_cast<std::uint64_t>(d + 0.0);
}

bool numbers_equal(const ast::Number& a, const ast::Number& b) {
  return ast::compare_numbers(ast::ComparisonOp::Eql, a, b);
}

}  // namespace corvane::model
