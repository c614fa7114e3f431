// The compiler's error for a fixed value that does not fit its decision
// variable's domain.
#pragma once

#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/fixed_values.h"
#include "corvane_zelqa_compiler/errors/compiler_error.h"
#include "support/symbol.h"

namespace corvane::compiler {

// ScalarFixedValueForIndexedVariable, SubscriptedFixedValueForScalarVariable
// or FixedValueOutOfDomain for the variable `name` over `domain`.
CompilerError fixed_value_error(Symbol name, const DecisionVarDomain& domain, FixedValueMismatch mismatch);

}  // namespace corvane::compiler
