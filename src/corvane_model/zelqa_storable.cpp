// The storability check of named expressions saved in the instance.
#include "corvane_model/zelqa_storable.h"

#include "corvane_ast/expr.h"
#include "corvane_typing/lattice.h"

namespace corvane::model {
namespace {

// Accepts a type at or below the dynamic float scalar, then looks one level into a tensor's
// element or a total dictionary's value; a tensor held as a dictionary's value meets only the
// scalar test and is refused.
bool at_most_dynamic_float(const ast::Type& t) {
  return typing::is_subtype(t, ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Float));
}

}  // namespace

bool is_zelqa_storable(const ast::TypedExpr& definition) {
  const ast::Type& t = ast::expr_type(definition->inner);
  if (at_most_dynamic_float(t)) return true;
  if (const auto* tensor = t.dyn<ast::ty::Tensor>()) return at_most_dynamic_float(tensor->spec.element.inner);
  if (const auto* dict = t.dyn<ast::ty::TotalDict>()) return at_most_dynamic_float(dict->value.inner);
  return false;
}

}  // namespace corvane::model
