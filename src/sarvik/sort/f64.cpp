// The float primitives. Only a zero divisor and a comparison that does not
// hold give no value; NaN and the infinities are ordinary results.
#include "sarvik/sort/f64.h"

#include <cmath>
#include <limits>
#include <string>

#include "sarvik/sort/primitive_templates.h"
#include "support/print_quote.h"

namespace sarvik {

namespace f64_sort_detail {

using F = OrderedDouble;
using Maybe = std::optional<F>;

F add(F a, F b) { return F(a.value() + b.value()); }
F sub(F a, F b) { return F(a.value() - b.value()); }
F mul(F a, F b) { return F(a.value() * b.value()); }
// -0.0 is zero too; a NaN divisor is not.
Maybe div(F a, F b) {
  if (b.value() == 0.0) return std::nullopt;
  return F(a.value() / b.value());
}
Maybe rem(F a, F b) {
  if (b.value() == 0.0) return std::nullopt;
  return F(std::fmod(a.value(), b.value()));
}
F pow(F a, F b) { return F(std::pow(a.value(), b.value())); }
F neg(F a) { return F(-a.value()); }
F abs(F a) { return F(std::fabs(a.value())); }
// Rounds to nearest, ties to even.
F to_f64(std::int64_t a) { return F(static_cast<double>(a)); }
std::int64_t to_i64(F a) { return saturating_to_i64(a.value()); }
std::string to_string(F a) { return corvane::format_float_debug(a.value()); }

}  // namespace f64_sort_detail

std::int64_t saturating_to_i64(double a) {
  if (std::isnan(a)) return 0;
  // 2^63 is exact as a double; every double below it converts.
  if (a >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (a <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(a);
}

void F64Sort::register_primitives(FrontEndHost& host) {
  namespace d = f64_sort_detail;
  add_fixed_primitive(host, "+", &d::add);
  add_fixed_primitive(host, "-", &d::sub);
  add_fixed_primitive(host, "*", &d::mul);
  add_fixed_primitive(host, "/", &d::div);
  add_fixed_primitive(host, "%", &d::rem);
  add_fixed_primitive(host, "^", &d::pow);
  add_fixed_primitive(host, "neg", &d::neg);
  add_unit_comparisons<d::F>(host);
  add_fixed_primitive(host, "min", &Comparisons<d::F>::min);
  add_fixed_primitive(host, "max", &Comparisons<d::F>::max);
  add_fixed_primitive(host, "abs", &d::abs);
  add_fixed_primitive(host, "to-f64", &d::to_f64);
  add_fixed_primitive(host, "to-i64", &d::to_i64);
  add_fixed_primitive(host, "to-string", &d::to_string);
}

}  // namespace sarvik
