// The big-rational primitives, over bigrat_ops. "floor", "ceil", "pow" and
// "sqrt" are the registry's own external functions.
#include "sarvik/sort/bigrat.h"

#include "sarvik/core-relations/base_values/base_primitives.h"
#include "sarvik/core-relations/base_values/bigrat_ops.h"
#include "sarvik/sort/bigint.h"
#include "sarvik/sort/primitive_templates.h"

namespace sarvik {

namespace bigrat_sort_detail {

using Q = BigRat;
using Maybe = std::optional<Q>;

// Wraps the bigrat_ops functions for the language and registers them, with lift turning a missing
// result into an empty optional. Four operations instead come as ready-made ExternalFunction
// objects; add_external gives them a name and an explicit signature, since there is no typed
// wrapper to read one from. reconstruct_leaf splits a stored value into numerator and denominator
// and builds a term that the bigrat primitive can evaluate.
Maybe lift(bigrat_ops::Maybe v) {
  if (!v) return std::nullopt;
  return Q(std::move(*v));
}

Maybe add(Q a, Q b) { return lift(bigrat_ops::add(a.value, b.value)); }
Maybe sub(Q a, Q b) { return lift(bigrat_ops::sub(a.value, b.value)); }
Maybe mul(Q a, Q b) { return lift(bigrat_ops::mul(a.value, b.value)); }
Maybe div(Q a, Q b) { return lift(bigrat_ops::div(a.value, b.value)); }
// b when b < a, else a; a when b < a, else b.
Q min(Q a, Q b) { return b < a ? b : a; }
Q max(Q a, Q b) { return b < a ? a : b; }
// Negating an mpq_class gives a GMP expression object, so the result is converted to a number
// before it is wrapped.
Q neg(Q a) { return Q(mpq_class(-a.value)); }
// The leading :: is needed, because a plain abs would find this function and hide GMP's.
Q abs(Q a) { return Q(mpq_class(::abs(a.value))); }
Q round(Q a) { return Q(bigrat_ops::round(a.value)); }
Maybe make(BigInt num, BigInt den) { return lift(bigrat_ops::make(num.value, den.value)); }
// The sign is kept in the numerator: for -3/2 this gives -3, and denom gives 2.
BigInt numer(Q a) { return BigInt(a.value.get_num()); }
BigInt denom(Q a) { return BigInt(a.value.get_den()); }
// The result can be inexact, as for 1/3, which no double holds.
OrderedDouble to_f64(Q a) { return OrderedDouble(bigrat_ops::to_double(a.value)); }
Maybe log(Q a) { return lift(bigrat_ops::log(a.value)); }
Maybe cbrt(Q a) { return lift(bigrat_ops::cbrt(a.value)); }

// The signature lists the argument sorts and then the result, so {q, q, q} is a function of two
// arguments.
void add_external(FrontEndHost& host, const char* name, std::vector<SortPtr> signature,
                  std::unique_ptr<ExternalFunction> function) {
  host.add_primitive(std::make_shared<ExternalPrimitive>(name, simple_constraint(name, std::move(signature)),
                                                         std::move(function)),
                     std::nullopt);
}

}  // namespace bigrat_sort_detail

// The value -3/2 becomes (bigrat (from-string "-3") (from-string "2")).
TermId BigRatSort::reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag) {
  const BigRat r = base_values.unwrap<BigRat>(value);
  const TermId num = big_int_term(r.value.get_num(), termdag);
  const TermId den = big_int_term(r.value.get_den(), termdag);
  return termdag.app("bigrat", {num, den});
}

void BigRatSort::register_primitives(FrontEndHost& host) {
  namespace d = bigrat_sort_detail;
  // The sort is looked up by its value type, so it must already be entered in the host's type
  // information.
  const SortPtr q = sort_of<BigRat>(host.type_info());
  add_fixed_primitive(host, "+", &d::add);
  add_fixed_primitive(host, "-", &d::sub);
  add_fixed_primitive(host, "*", &d::mul);
  add_fixed_primitive(host, "/", &d::div);
  add_fixed_primitive(host, "min", &d::min);
  add_fixed_primitive(host, "max", &d::max);
  add_fixed_primitive(host, "neg", &d::neg);
  add_fixed_primitive(host, "abs", &d::abs);
  d::add_external(host, "floor", {q, q}, big_rat_floor());
  d::add_external(host, "ceil", {q, q}, big_rat_ceil());
  add_fixed_primitive(host, "round", &d::round);
  add_fixed_primitive(host, "bigrat", &d::make);
  add_fixed_primitive(host, "numer", &d::numer);
  add_fixed_primitive(host, "denom", &d::denom);
  add_fixed_primitive(host, "to-f64", &d::to_f64);
  d::add_external(host, "pow", {q, q, q}, big_rat_pow());
  add_fixed_primitive(host, "log", &d::log);
  d::add_external(host, "sqrt", {q, q}, big_rat_sqrt());
  add_fixed_primitive(host, "cbrt", &d::cbrt);
  add_unit_comparisons<d::Q>(host);
}

}  // namespace sarvik
