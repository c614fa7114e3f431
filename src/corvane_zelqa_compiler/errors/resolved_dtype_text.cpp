// Text of resolved element types and the test for types without values.
#include "corvane_zelqa_compiler/errors/resolved_dtype_text.h"

#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::compiler {

namespace {

// Without a default branch, compilers that check enum switches can point out a newly added kind
// here. A value outside the four listed kinds leaves the switch and reaches the throw.
std::string_view scalar_text(ast::ScalarKind k) {
  switch (k) {
    case ast::ScalarKind::Binary:
      return "binary";
    case ast::ScalarKind::Natural:
      return "natural";
    case ast::ScalarKind::Integer:
      return "integer";
    case ast::ScalarKind::Float:
      return "float";
  }
  throw InternalError("a scalar kind of no known variant");
}

}  // namespace

// Calls itself for each tuple component, so the stack is checked on entry at each level. False
// means that a write failed and the sink holds only part of the text.
bool write_resolved_dtype(ast::TextSink& out, const model::ResolvedDtype& d) {
  if (stack_nearly_exhausted(kRecursionStackReserve))
    throw InternalError("an element type nested too deeply to print with the remaining stack");
  if (const auto* k = std::get_if<ast::ScalarKind>(&d.v)) return out.write(scalar_text(*k));
  if (const auto* r = std::get_if<model::ResolvedDtype::RangeNat>(&d.v))
    return out.write("RangeNat<") && out.write(std::to_string(r->upper_bound)) && out.write(">");
  if (const auto* c = std::get_if<model::ResolvedDtype::CategoryLabel>(&d.v)) {
    if (!c->def) throw InternalError("a category-label element type without its definition");
    return out.write(c->def->name.str());
  }
  const auto& components = std::get<model::ResolvedDtype::Tuple>(d.v).components;
  // An empty tuple prints as "()", and a single component as "(integer)" without a trailing comma.
  if (!out.write("(")) return false;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0 && !out.write(", ")) return false;
    if (!write_resolved_dtype(out, components[i])) return false;
  }
  return out.write(")");
}

std::string resolved_dtype_text(const model::ResolvedDtype& d) {
  std::string text;
  ast::StringSink sink(text);
  write_resolved_dtype(sink, d);
  return text;
}

// Follows the same cases as write_resolved_dtype, including the stack check and the stop on a
// label type without its definition. A new alternative of the variant has to be added to both.
bool resolved_dtype_is_empty(const model::ResolvedDtype& d) {
  if (stack_nearly_exhausted(kRecursionStackReserve))
    throw InternalError("an element type nested too deeply to inspect with the remaining stack");
  if (std::holds_alternative<ast::ScalarKind>(d.v)) return false;
  if (const auto* r = std::get_if<model::ResolvedDtype::RangeNat>(&d.v)) return r->upper_bound == 0;
  if (const auto* c = std::get_if<model::ResolvedDtype::CategoryLabel>(&d.v)) {
    if (!c->def) throw InternalError("a category-label element type without its definition");
    return c->def->labels.empty();
  }
  // One empty component leaves the whole tuple without values: (integer, RangeNat<0>) returns true
  // at its second component. For the empty tuple the loop does not run and the answer is false.
  for (const model::ResolvedDtype& component : std::get<model::ResolvedDtype::Tuple>(d.v).components)
    if (resolved_dtype_is_empty(component)) return true;
  return false;
}

}  // namespace corvane::compiler
