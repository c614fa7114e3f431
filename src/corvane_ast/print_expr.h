// The printers of the Python-like text form. Each writes straight into a
// TextSink, stops at the first failed write and returns whether a write
// failed (true: failed). They walk with an explicit stack, so a
// 1,000,000-deep tree prints without deep recursion.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/print_context.h"
#include "corvane_ast/print_sink.h"

namespace corvane::ast {

bool print_expr(const Expr& e, const PrintContext& ctx, TextSink& sink);
bool print_type(const Type& t, const PrintContext& ctx, TextSink& sink);
// One axis of a shape: ":" when inferred, else its type at precedence 0.
bool print_optional_type(const DimensionSpec& d, const PrintContext& ctx, TextSink& sink);
// Enters the pattern's scope from `ctx` and prints the pattern with the
// names of that scope.
bool print_lambda_pattern(const Pattern& p, const PrintContext& ctx, TextSink& sink);
bool print_literal(const Literal& l, const PrintContext& ctx, TextSink& sink);
bool print_slice(const SliceSpec& s, const PrintContext& ctx, TextSink& sink);
// The axes of an axis fold, in decimal, separated by ", ".
bool print_axis_list(const std::vector<Located<std::uint64_t>>& axes, const PrintContext& ctx, TextSink& sink);

// The printer of the values that compiler-phase Ext nodes carry. Values
// are defined with evaluation, which installs its printer here; until then
// a value prints as its debug form.
using ExtValuePrinter = bool (*)(const ExtValueNode& value, TextSink& sink);
void set_ext_value_printer(ExtValuePrinter printer);

}  // namespace corvane::ast
