// Whether the members of a key set may key a dictionary: strings, category
// labels, static integers (binary, natural, integer) and tuples of these.
#pragma once

#include <variant>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::typing {

// Tuples are checked component by component, to any depth, with an
// explicit stack; the first refused component decides. A refusal is
// TypeMismatch (expected "category label, natural number or tuple of
// integers", actual the printed refused type) at `loc`, without frames.
Result<std::monostate, TypingError> check_dict_key_type(const ast::Type& key, ast::SrcSpan loc);

}  // namespace corvane::typing
