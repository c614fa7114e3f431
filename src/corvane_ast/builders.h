// Small node builders for code that makes expressions itself rather than
// taking them from user code: element access, and the leaves and
// arithmetic that internal callers and tests assemble trees from. Every
// node built here has no source span and the default user-phase metadata.
#pragma once

#include <cstdint>
#include <string_view>

#include "corvane_ast/expr.h"

namespace corvane::ast {

// base[index]: a Subscript whose one-element subscript list has no span.
// The spans and extensions inside base and index are kept.
LExpr make_subscript(LExpr base, LExpr index);

LExpr make_fvar(Symbol name);
LExpr make_fvar(std::string_view name);
LExpr make_bvar(std::uint64_t binder_index, std::uint64_t var_offset);
LExpr make_int(std::int64_t value);
LExpr make_float(double value);
LExpr make_binary(BinaryNumericOp op, LExpr lhs, LExpr rhs);
// A lambda over `pattern` with no type hint.
LExpr make_lam(Pattern pattern, LExpr body);

}  // namespace corvane::ast
