// Jagged list literals whose elements are jagged arrays.
#include "corvane_zelqa_compiler/operations/jagged_literal.h"

#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/operations/array_builders.h"

namespace corvane::compiler {

EvalResult<EvalValue> eval_list_literal_as_jagged(std::span<const ast::LExpr> elements,
                                                  const ast::Type& element_type, EvalContext& ctx) {
  std::vector<JaggedValue> parts;
  parts.reserve(elements.size());
  for (const ast::LExpr& e : elements) {
    EvalValue v = CORVANE_TRY(ctx.eval_expr_as_type(element_type, e));
    parts.push_back(CORVANE_TRY(into_jagged_array(std::move(v))));
  }
  // Depths are compared only once every part has converted, so a failing element takes precedence
  // over a depth mismatch. Two parts of depth 1 nest to depth 2; depths 1 and 2 give the Error
  // value.
  return nest_jagged_values(std::move(parts));
}

}  // namespace corvane::compiler
