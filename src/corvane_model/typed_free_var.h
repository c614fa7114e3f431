// A typed free-variable node, for code that places a variable of known type
// into an already typed expression without running type inference.
#pragma once

#include "corvane_ast/expr.h"
#include "support/symbol.h"

namespace corvane::model {

// FVar `name` whose extension records `type` and `latex` unchanged; no span.
ast::LExpr typed_free_var(Symbol name, ast::Type type, ast::LaTeXMetadata latex);

}  // namespace corvane::model
