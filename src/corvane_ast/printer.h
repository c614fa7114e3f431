// The Python-like text forms of expressions, patterns and types: what a
// `repr`, an error message or a traceback line shows. Every entry point
// starts from a fresh print context (no enclosing binders).
#pragma once

#include <string>

#include "corvane_ast/expr.h"

namespace corvane::ast {

// The text of a type (`Array[N, M; float!]`, `int`, `Never`, ...).
std::string display(const Type& t);
std::string display(const LType& t);
// The text of an expression at the loosest precedence.
std::string display(const Expr& e);
std::string display(const LExpr& e);
// The text of an expression when it has at most `limit` bytes; otherwise a
// prefix of it of at least `limit` bytes (printing stops there).
std::string display_prefix(const Expr& e, std::size_t limit);
// A lambda pattern as a lambda would print it (`x`, `(i, j)`).
std::string display(const Pattern& p);
// An axis of a tensor or jagged shape: ":" when inferred, else its type.
std::string display(const DimensionSpec& d);
// A scalar kind on its own: "binary", "natural", "integer", "float" (the
// type form says "int" instead).
std::string display(ScalarKind k);
// A literal on its own (call-stack texts).
std::string display(const Literal& l);

}  // namespace corvane::ast
