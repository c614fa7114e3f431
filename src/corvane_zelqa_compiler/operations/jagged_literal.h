// The outer level of a jagged list literal: its element expressions are
// evaluated as jagged arrays and nested one level deeper.
#pragma once

#include <span>

#include "corvane_ast/expr.h"
#include "corvane_ast/type.h"
#include "corvane_zelqa_compiler/operations/eval_context.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// Evaluates the elements in order against the element type and takes each
// as a jagged array; the first failure is the result and later elements
// are not evaluated. Parts of different depths give an Error value (not a
// failure) holding the JaggedArrayError with every depth; an empty literal
// gives one level with no children.
EvalResult<EvalValue> eval_list_literal_as_jagged(std::span<const ast::LExpr> elements,
                                                  const ast::Type& element_type, EvalContext& ctx);

}  // namespace corvane::compiler
