// Messages of fixed values that do not fit their decision variable.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/errors/fixed_value_errors.h"
#include "corvane_zelqa_compiler/tests/dvar_test_util.h"

namespace corvane::compiler {
namespace fixed_value_errors_test {

using namespace testing_dvars;

// Passes a variable's domain and a fixed value to check_fixed_value and compares the message that
// fixed_value_error builds from the mismatch, word for word, with the expected text. A value that
// fits yields "accepted" instead, which no row expects, so a check that wrongly lets a value
// through shows up as a text difference. The variable is called x throughout, which is why the
// expected texts name `x`.
std::string message_for(const DecisionVarDomain& domain, const FixedValue& fixed) {
  auto m = check_fixed_value(domain, fixed);
  if (!m) return "accepted";
  return fixed_value_error(Symbol::intern("x"), domain, std::move(*m)).message();
}

FixedValue fixed_at(Subscript s, double v) {
  FixedValueMap m;
  m.insert_or_assign(std::move(s), v);
  return FixedValue::dict(std::move(m));
}

TEST(FixedValueErrors, Messages) {
  struct Case {
    DecisionVarDomain domain;
    FixedValue fixed;
    std::string want;
  };
  const auto grid = DecisionVarDomain::shape({2, 3});
  const auto scalar = DecisionVarDomain::shape({});
  // Shape (2,3) refuses the subscript [3, "k"] although its length matches the two axes, and
  // refuses a lone scalar. The shape without axes refuses even subscript 0.
  const std::vector<Case> cases = {
      {grid, fixed_at(sub({Ik(3), Sk("k")}), 1),
       "The fixed value `1` is assigned to `x[3, \"k\"]`, which is outside the shape `(2,3)` of decision variable "
       "`x`.\n\nPossible fix: use a subscript within the variable's shape or declared keys."},
      {grid, FixedValue::scalar(2.5), "The scalar fixed value `2.5` is assigned to the non-scalar decision variable `x`, which has shape "
       "`(2,3)`.\n\nPossible fix: fix each element individually."},
      {scalar, fixed_at(sub({Ik(0)}), 1), "The fixed value `1` is assigned to `x[0]`, but `x` is a scalar decision variable.\n\nPossible fix: assign "
       "it to `x` directly."},
  };
  for (const auto& c : cases) {
    const std::string got = message_for(c.domain, c.fixed);
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace fixed_value_errors_test
}  // namespace corvane::compiler
