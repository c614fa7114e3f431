// CompileError: a CompilerError with the compiler's call-stack frames,
// appended as it travels outward (innermost first). Errors made while
// evaluating start with an empty call stack.
#pragma once

#include <variant>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_zelqa_compiler/compiler_error.h"

namespace corvane::compiler {

namespace compiler_frame {
// The evaluation of one expression of the compiler's phase.
struct EvalExpr {
  ast::LExpr expr;
};
inline void write_debug(ast::DebugOut& o, const EvalExpr& f) { ast::write_record(o, "EvalExpr", ast::field("expr", f.expr)); }
}  // namespace compiler_frame

using CompilerCallstackItem = std::variant<compiler_frame::EvalExpr>;

namespace compiler_frame {
// A frame prints as its variant.
inline void write_debug(ast::DebugOut& o, const CompilerCallstackItem& f) {
  std::visit([&](const auto& x) { write_debug(o, x); }, f);
}
}  // namespace compiler_frame

using CompileError = typing::WithCallStack<CompilerError, CompilerCallstackItem>;

// The error with an empty call stack.
inline CompileError compile_error(CompilerError e) { return CompileError(std::move(e)); }
inline CompileError from_conversion_error(typing::ConversionError e) {
  return CompileError(CompilerError::conversion(std::move(e)));
}

}  // namespace corvane::compiler
