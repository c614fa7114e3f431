// ErrorValue: the payload of Error values, a compile error with its call
// stack boxed immutably, so that a lazily computed element can hold a
// failure in its place and copies of it share the box.
#pragma once

#include "corvane_ast/debug.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

ErrorValue make_error_value(CompileError e);
EvalValue error_value(CompileError e);
// The error an Error value carries.
const CompileError& error_of(const ErrorValue& e);

// ErrorValue(WithCallStack { error: ..., call_stack: CallStack([...]) }).
void write_debug(ast::DebugOut& o, const ErrorValue& e);

}  // namespace corvane::compiler
