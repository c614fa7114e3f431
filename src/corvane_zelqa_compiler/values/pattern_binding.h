// The value a lambda's pattern variable receives, with the type it was
// checked at: what a substituted body holds as a stored value, and what a
// body evaluated in a bound frame reads by the variable's slot.
#pragma once

#include <vector>

#include "corvane_ast/type.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

struct PatternBinding {
  EvalValue value;
  ast::Type type;
};
// Indexed by variable offset. A slot the pattern does not write keeps the
// placeholder: false of type Bool.
using PatternBindings = std::vector<PatternBinding>;

}  // namespace corvane::compiler
