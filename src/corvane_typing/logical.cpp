// Binary logical operator resolution.
#include "corvane_typing/logical.h"

#include "corvane_ast/print_fixity.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/normalize.h"
#include "corvane_typing/resolver_support.h"

namespace corvane::typing {

namespace ty = ast::ty;

Result<BinaryLogicalResolution, TypingError> binary_logical_instance(const ast::Type& lhs, const ast::Type& rhs,
                                                                     ast::BinaryLogicalOp op, ast::SrcSpan loc) {
  using Op = ast::BinaryLogicalOp;
  // The operator is not looked at here, so two truth values accept each of them, Diff included.
  if (lhs.is<ty::Bool>() && rhs.is<ty::Bool>()) {
    return std::pair{ast::make_bool(), BinaryLogicalDict::Bool};
  }
  const auto* s1 = lhs.dyn<ty::Set>();
  const auto* s2 = rhs.dyn<ty::Set>();
  if (s1 && s2) {
    // The elements are passed as copies, which leaves the originals whole for the error below. An
    // absent result is an error here, while the lattice's meet of two sets falls back to a set of
    // Bottom.
    std::optional<LType> element =
        (op == Op::Or || op == Op::Xor) ? join_boxed(s1->element, s2->element) : meet_boxed(s1->element, s2->element);
    if (!element) {
      return err(typing_error(te::IncompatibleTypes{s1->element.inner, s2->element.inner, loc}));
    }
    return std::pair{set_of(std::move(*element)), BinaryLogicalDict::Set};
  }
  return err(typing_error(te::BinaryInstanceNotFound{"logical operator " + ast::display(op), lhs, rhs, loc}));
}

Result<BinaryLogicalResolution, TypingError> resolve_binary_logical(const ast::Type& lhs, const ast::Type& rhs,
                                                                    ast::BinaryLogicalOp op, ast::SrcSpan loc) {
  // Held in an optional so that a guard made in the next line lasts until return and also covers
  // the retry.
  std::optional<TypeDepthGuard> guard;
  if (may_nest(lhs, rhs)) guard.emplace(lhs, rhs);
  Type nl = normalize_operand(lhs);
  Type nr = normalize_operand(rhs);
  auto r = binary_logical_instance(nl, nr, op, loc);
  if (!r.ok()) {
    // Both sides are resolved before either result is tested, because a short-circuit would leave
    // the right one unresolved. With no change there is no retry, which ends the recursion. An
    // ElementOf over a set of Bool against Bool fails at first, then succeeds as Bool with Bool.
    const bool changed_l = resolve_element_of(nl);
    const bool changed_r = resolve_element_of(nr);
    if (changed_l || changed_r) r = resolve_binary_logical(nl, nr, op, loc);
  }
  if (r.ok()) return r;
  TypingError e = std::move(r).error();
  e.push(frame::CheckBinaryLogicalOp{lhs, rhs, op, loc});
  return err(std::move(e));
}

}  // namespace corvane::typing
