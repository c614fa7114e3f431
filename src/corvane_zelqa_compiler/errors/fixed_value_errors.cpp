// Fixed-value mismatches as the compiler's errors.
#include "corvane_zelqa_compiler/errors/fixed_value_errors.h"

#include <utility>

#include "support/overloaded.h"

namespace corvane::compiler {

// Maps each kind of fixed-value mismatch to its compiler error by visiting the variant, adding the
// variable's name and, except for a subscripted value given to a scalar variable, its domain. The
// mismatch is taken by value so that the handlers can move the subscript out of it.
CompilerError fixed_value_error(Symbol name, const DecisionVarDomain& domain, FixedValueMismatch mismatch) {
  return std::visit(
      Overloaded{
          [&](fixed_value_mismatch::ScalarForIndexed& m) {
            return CompilerError::scalar_fixed_value_for_indexed_variable(name, m.value, domain);
          },
          [&](fixed_value_mismatch::SubscriptedForScalar& m) {
            return CompilerError::subscripted_fixed_value_for_scalar_variable(name, m.value, std::move(m.subscript));
          },
          [&](fixed_value_mismatch::OutOfDomain& m) {
            return CompilerError::fixed_value_out_of_domain(name, m.value, std::move(m.subscript), domain);
          },
      },
      mismatch);
}

}  // namespace corvane::compiler
