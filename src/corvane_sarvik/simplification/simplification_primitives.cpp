// The 29 float primitives and their registration.
#include "corvane_sarvik/simplification/simplification_primitives.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/sort/primitive_templates.h"

namespace corvane::sarvik_simplification {
namespace {

using F = sarvik::OrderedDouble;
using Maybe = std::optional<F>;
using Guard = std::optional<sarvik::Unit>;

// The domain tests are plain IEEE comparisons: NaN fails the range tests
// (no result) and passes the exclusions of non-positive numbers (NaN).
bool in_closed_unit_range(double x) { return x >= -1.0 && x <= 1.0; }
bool in_open_unit_range(double x) { return x > -1.0 && x < 1.0; }
bool not_below_one(double x) { return !(x < 1.0); }
// 0.0 has no logarithm and no square root here (rather than -inf and 0.0),
// so that rules never derive a value at the boundary.
bool not_at_most_zero(double x) { return !(x <= 0.0); }

// The result when the argument passed its domain test.
Maybe when(bool in_domain, double result) { return in_domain ? Maybe(F(result)) : std::nullopt; }

F sin(F x) { return F(std::sin(x.value())); }
F cos(F x) { return F(std::cos(x.value())); }
F tan(F x) { return F(std::tan(x.value())); }
Maybe asin(F x) { return when(in_closed_unit_range(x.value()), std::asin(x.value())); }
Maybe acos(F x) { return when(in_closed_unit_range(x.value()), std::acos(x.value())); }
F atan(F x) { return F(std::atan(x.value())); }
F sinh(F x) { return F(std::sinh(x.value())); }
F cosh(F x) { return F(std::cosh(x.value())); }
F tanh(F x) { return F(std::tanh(x.value())); }
F asinh(F x) { return F(std::asinh(x.value())); }
Maybe acosh(F x) { return when(not_below_one(x.value()), std::acosh(x.value())); }
// By its log1p form, not std::atanh: the two may differ in the last digit.
Maybe atanh(F x) {
  const double v = x.value();
  return when(in_open_unit_range(v), 0.5 * std::log1p(2.0 * v / (1.0 - v)));
}
F exp(F x) { return F(std::exp(x.value())); }
Maybe ln(F x) { return when(not_at_most_zero(x.value()), std::log(x.value())); }
Maybe log2(F x) { return when(not_at_most_zero(x.value()), std::log2(x.value())); }
Maybe log10(F x) { return when(not_at_most_zero(x.value()), std::log10(x.value())); }
Maybe sqrt(F x) { return when(not_at_most_zero(x.value()), std::sqrt(x.value())); }
F ceil(F x) { return F(std::ceil(x.value())); }
F floor(F x) { return F(std::floor(x.value())); }

// OrderedDouble's comparisons are the total order.
Guard holds(bool relation) { return relation ? Guard(sarvik::Unit{}) : std::nullopt; }
Guard float_ne(F a, F b) { return holds(a != b); }
Guard float_lt(F a, F b) { return holds(a < b); }
Guard float_le(F a, F b) { return holds(a <= b); }
Guard float_gt(F a, F b) { return holds(a > b); }
Guard float_ge(F a, F b) { return holds(a >= b); }
bool bool_eq(F a, F b) { return a == b; }
bool bool_lt(F a, F b) { return a < b; }
bool bool_le(F a, F b) { return a <= b; }
bool bool_gt(F a, F b) { return a > b; }
bool bool_ge(F a, F b) { return a >= b; }

// Registered without a proof validator: nothing on the modelling side
// runs in proof mode.
template <class R, class... A>
void add(sarvik::EGraph& egraph, std::string name, R (*function)(A...)) {
  using Result = typename sarvik::primitive_templates_detail::ResultOf<R>::Type;
  const sarvik::TypeInfo& info = egraph.type_info();
  std::vector<sarvik::SortPtr> signature{sarvik::sort_of<A>(info)..., sarvik::sort_of<Result>(info)};
  egraph.add_primitive(std::make_shared<sarvik::FixedPrimitive<R, A...>>(std::move(name), function, std::move(signature)),
                       std::nullopt);
}

}  // namespace

sarvik::EngineResult<corvane::Unit> register_simplification_primitives(sarvik::EGraph& egraph) {
  add(egraph, "sin", &sin);
  add(egraph, "cos", &cos);
  add(egraph, "tan", &tan);
  add(egraph, "asin", &asin);
  add(egraph, "acos", &acos);
  add(egraph, "atan", &atan);
  add(egraph, "sinh", &sinh);
  add(egraph, "cosh", &cosh);
  add(egraph, "tanh", &tanh);
  add(egraph, "asinh", &asinh);
  add(egraph, "acosh", &acosh);
  add(egraph, "atanh", &atanh);
  add(egraph, "exp", &exp);
  add(egraph, "ln", &ln);
  add(egraph, "log2", &log2);
  add(egraph, "log10", &log10);
  add(egraph, "sqrt", &sqrt);
  add(egraph, "ceil", &ceil);
  add(egraph, "floor", &floor);
  add(egraph, "float-!=", &float_ne);
  add(egraph, "float-<", &float_lt);
  add(egraph, "float-<=", &float_le);
  add(egraph, "float->", &float_gt);
  add(egraph, "float->=", &float_ge);
  add(egraph, "bool-=", &bool_eq);
  add(egraph, "bool-<", &bool_lt);
  add(egraph, "bool-<=", &bool_le);
  add(egraph, "bool->", &bool_gt);
  add(egraph, "bool->=", &bool_ge);
  return corvane::Unit{};
}

}  // namespace corvane::sarvik_simplification
