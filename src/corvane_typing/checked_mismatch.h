// The one error the checked wrappers build themselves: a TypeMismatch with
// a fixed description as the expected side and the printed type as the
// actual side, with an empty call stack (callers add their frames).
#pragma once

#include <string>

#include "corvane_ast/printer.h"
#include "corvane_typing/call_stack.h"

namespace corvane::typing {

inline TypingError wrapper_mismatch(std::string expected, const ast::Type& actual, ast::SrcSpan loc) {
  return typing_error(TypeError(te::TypeMismatch{std::move(expected), ast::display(actual), loc}));
}

}  // namespace corvane::typing
