// The boolean primitives.
#include "sarvik/sort/bool.h"

#include "sarvik/sort/primitive_templates.h"

namespace sarvik {

namespace bool_sort_detail {

// Defines the boolean operations as plain functions and registers them under their names in the
// language; all take a fixed number of arguments except "or".
bool not_(bool a) { return !a; }
bool and_(bool a, bool b) { return a && b; }
// With no arguments the result is false.
bool or_(std::span<const bool> args) {
  for (bool a : args) {
    if (a) return true;
  }
  return false;
}
bool xor_(bool a, bool b) { return a != b; }
bool implies(bool a, bool b) { return !a || b; }
// True gives the unit value and false gives no value at all, rather than a false result.
std::optional<Unit> guard(bool a) { return a ? std::optional<Unit>(Unit{}) : std::nullopt; }

}  // namespace bool_sort_detail

void BoolSort::register_primitives(FrontEndHost& host) {
  namespace d = bool_sort_detail;
  add_fixed_primitive(host, "not", &d::not_);
  add_fixed_primitive(host, "and", &d::and_);
  add_variadic_primitive(host, "or", &d::or_);
  add_fixed_primitive(host, "xor", &d::xor_);
  add_fixed_primitive(host, "=>", &d::implies);
  add_fixed_primitive(host, "guard", &d::guard);
}

}  // namespace sarvik
