// The values of decision variables in evaluation: a registered variable as
// a lazy array (a variable with a shape) or a lazy total dictionary (a
// dictionary-keyed one) whose elements are the elements' ids, or, as
// expressions see it, single-variable functions and fixed values.
#pragma once

#include <optional>
#include <variant>

#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/errors/dvar_namespace_error.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_namespace.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::compiler {

// The id of the element of an entry at a subscript (first_id plus the
// subscript's offset), or nothing outside the entry's domain.
std::optional<DecisionVarId> element_id(const DecisionVarEntry& entry, const Subscript& subscript);

// The element as expressions see it: the fixed value as a float when
// `fixed_variables` gave the subscript one, else the function made of the
// single variable with that id; nothing outside the domain.
std::optional<EvalValue> element_value(const DecisionVarEntry& entry, const Subscript& subscript);

// The ids of a variable's elements: an array over its shape, or a total
// dictionary over its keys (a key of one position is a single key, of
// several a tuple).
using VariableIds = std::variant<model::DelayedArray<DecisionVarId>, model::DelayedDict<DecisionVarId>>;

// The ids of the variable registered under the name; UnknownName else.
Result<VariableIds, DVarNamespaceError> variable_ids(const DecisionVarNamespace& ns, Symbol name);

// The variable's value as expressions see it: the same array or
// dictionary, whose elements are element_value. A variable without axes is
// an array without axes. UnknownName for a name never registered.
Result<EvalValue, DVarNamespaceError> variable_value_with_fixed(const DecisionVarNamespace& ns, Symbol name);

}  // namespace corvane::compiler
