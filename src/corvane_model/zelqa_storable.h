// Whether a named expression's values can be saved in a ZELQA instance.
#pragma once

#include "corvane_ast/phase.h"

namespace corvane::model {

// True when the definition's inferred type is at most float! (the dynamic
// float scalar) in the type ordering, or is a tensor or a total dictionary
// whose element or value type is; false for every other type, and where the
// ordering cannot compare the types.
bool is_zelqa_storable(const ast::TypedExpr& definition);

}  // namespace corvane::model
