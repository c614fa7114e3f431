// The integer primitives. Overflow is tested on the exact result; shifts
// work on the unsigned form, so no shift is undefined.
#include "sarvik/sort/i64.h"

#include <bit>
#include <limits>
#include <string>

#include "sarvik/sort/primitive_templates.h"
#include "sarvik/sort/string.h"

namespace sarvik {

namespace i64_sort_detail {

using I = std::int64_t;
using Maybe = std::optional<I>;
// Defines the integer operations as plain functions and binds them to their primitive names in
// register_primitives. Operations with inputs that have no result return an optional, empty for
// those inputs; the rest return a bare value. No state is shared between them.
constexpr I kMin = std::numeric_limits<I>::min();

// The builtin returns true when the exact sum does not fit and leaves the wrapped sum in r, which
// is then dropped. The largest value plus 1 gives none.
Maybe add(I a, I b) {
  I r;
  return __builtin_add_overflow(a, b, &r) ? std::nullopt : Maybe(r);
}
Maybe sub(I a, I b) {
  I r;
  return __builtin_sub_overflow(a, b, &r) ? std::nullopt : Maybe(r);
}
Maybe mul(I a, I b) {
  I r;
  return __builtin_mul_overflow(a, b, &r) ? std::nullopt : Maybe(r);
}
// Truncated toward zero; the one overflowing quotient is kMin / -1.
Maybe div(I a, I b) {
  if (b == 0 || (a == kMin && b == -1)) return std::nullopt;
  return a / b;
}
Maybe rem(I a, I b) {
  // kMin % -1 would be 0 mathematically, but C++ leaves it undefined because the quotient
  // overflows. Otherwise the sign follows the dividend: -7 % 2 is -1.
  if (b == 0 || (a == kMin && b == -1)) return std::nullopt;
  return a % b;
}
I bit_and(I a, I b) { return a & b; }
I bit_or(I a, I b) { return a | b; }
I bit_xor(I a, I b) { return a ^ b; }
// Only the shift count is checked. Bits pushed past the top are lost without giving none: 1 << 63
// is kMin, and 2 << 63 is 0.
Maybe shl(I a, I b) {
  if (b < 0 || b >= 64) return std::nullopt;
  return static_cast<I>(static_cast<std::uint64_t>(a) << b);
}
// Arithmetic: the sign bit is copied in.
Maybe shr(I a, I b) {
  if (b < 0 || b >= 64) return std::nullopt;
  // Rounds down, unlike div: -7 >> 1 is -4, while -7 / 2 is -3.
  return a >> b;
}
I bit_not(I a) { return ~a; }
Maybe log2(I a) {
  if (a <= 0) return std::nullopt;
  // The index of the highest set bit, so the logarithm rounded down: 10 has 60 leading zeros and
  // gives 3. Zero would come out as -1, which is why it is refused above.
  return 63 - std::countl_zero(static_cast<std::uint64_t>(a));
}
Maybe abs(I a) {
  // The negation of kMin is one above the largest value.
  if (a == kMin) return std::nullopt;
  return a < 0 ? -a : a;
}
std::string to_string(I a) { return std::to_string(a); }
I count(std::string s, std::string pattern) { return count_matches(s, pattern); }

}  // namespace i64_sort_detail

// F64Sort registers many of the same names, such as "+" and "min", so a name alone does not
// identify one of these functions.
void I64Sort::register_primitives(FrontEndHost& host) {
  namespace d = i64_sort_detail;
  add_fixed_primitive(host, "+", &d::add);
  add_fixed_primitive(host, "-", &d::sub);
  add_fixed_primitive(host, "*", &d::mul);
  add_fixed_primitive(host, "/", &d::div);
  add_fixed_primitive(host, "%", &d::rem);
  add_fixed_primitive(host, "&", &d::bit_and);
  add_fixed_primitive(host, "|", &d::bit_or);
  add_fixed_primitive(host, "^", &d::bit_xor);
  add_fixed_primitive(host, "<<", &d::shl);
  add_fixed_primitive(host, ">>", &d::shr);
  add_fixed_primitive(host, "not-i64", &d::bit_not);
  add_fixed_primitive(host, "log2", &d::log2);
  add_fixed_primitive(host, "abs", &d::abs);
  add_unit_comparisons<d::I>(host);
  add_bool_comparisons<d::I>(host);
  add_fixed_primitive(host, "min", &Comparisons<d::I>::min);
  add_fixed_primitive(host, "max", &Comparisons<d::I>::max);
  add_fixed_primitive(host, "to-string", &d::to_string);
  add_fixed_primitive(host, "count-matches", &d::count);
}

}  // namespace sarvik
