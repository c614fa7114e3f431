// The per-item steps of building a compiler record, shared by compiler
// construction and random generation: registering a decision variable with
// no fixed value, installing a named expression's lazily evaluated cell,
// and storing a placeholder's value. Each copies the record first when a
// holder shares it.
#pragma once

#include <utility>

#include "corvane_zelqa_compiler/compiler/compiler.h"

namespace corvane::compiler {

// The declaration looked up (UndefinedParameter when missing), evaluated
// and registered as construction does.
EvalResult<Unit> register_item_decision_variable(CompilerPtr& compiler, Symbol name);
// The definition looked up (UndefinedParameter when missing) and stored as
// a cell evaluated on first use.
EvalResult<Unit> register_item_named_expr(CompilerPtr& compiler, Symbol name);
// Recorded under the name, replacing an earlier value.
inline void store_placeholder_value(Compiler& compiler, Symbol name, PlaceholderEntry entry) {
  compiler.placeholder_values.insert_or_assign(name, std::move(entry));
}

}  // namespace corvane::compiler
