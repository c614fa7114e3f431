// Resolution of the logical not operator.
#include "corvane_typing/unary_logical.h"

#include "corvane_typing/builders.h"
#include "corvane_typing/normalize.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::typing {

namespace ty = ast::ty;

namespace {

std::string_view op_symbol(ast::UnaryLogicalOp op) {
  switch (op) {
    case ast::UnaryLogicalOp::Not:
      return "!";
  }
  throw InternalError("unary logical operator of an unknown kind");
}

// The element type of the set of an ElementOf. An ElementOf whose set
// records a type other than Set (the dictionary generator can build one
// over a non-set key set) has no element to resolve to: it is refused like
// any other non-boolean operand instead of ending in an internal error.
const Type* element_of_set(const Type& t) {
  const auto* e = t.dyn<ty::ElementOf>();
  if (!e) return nullptr;
  const auto* set = type_of(e->set).dyn<ty::Set>();
  return set ? &set->element.inner : nullptr;
}

UnaryLogicalResult resolve(const Type& t, ast::UnaryLogicalOp op, SrcSpan loc) {
  Type n = normalize(t, kStandardPasses);
  if (n.is<ty::Bool>()) return std::pair{ast::make_bool(), UnaryLogicalDict::Bool};
  if (const Type* element = element_of_set(n)) return resolve_unary_logical(*element, op, loc);
  std::string kind = "logical operator ";
  kind += op_symbol(op);
  return Err<TypingError>{TypingError(TypeError(te::InstanceNotFound{std::move(kind), std::move(n), loc}))};
}

}  // namespace

UnaryLogicalResult resolve_unary_logical(const Type& t, ast::UnaryLogicalOp op, SrcSpan loc) {
  if (stack_nearly_exhausted(kRecursionStackReserve)) {
    throw InternalError("logical not: the operand type is nested too deeply for the stack");
  }
  return with_frame(resolve(t, op, loc), frame::CheckUnaryLogicalOp{t, op, loc});
}

}  // namespace corvane::typing
