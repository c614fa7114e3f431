// The preferred display name of each variable slot of a pattern, before the
// printer numbers names that are already in use.
#pragma once

#include <optional>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/pattern_ops.h"
#include "support/symbol.h"

namespace corvane::ast {

// One name per slot, in slot order: a filled slot gives its variable's name,
// an empty (or nameless) one gives "x".
std::vector<Symbol> pattern_var_display_names(std::vector<std::optional<Located<IrrelevantName>>> slots);

}  // namespace corvane::ast
