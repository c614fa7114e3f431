// The memo of recorded types' joins.
#include "corvane_sarvik/ast/type_join_memo.h"

#include "corvane_typing/lattice.h"

namespace corvane::sarvik_ast {

std::optional<ast::Type> TypeJoinMemo::join(const ast::Type& a, const ast::Type& b) {
  for (const Slot& slot : slots_) {
    // An empty slot never matches: recorded types are never empty handles.
    if (!slot.a.empty() && slot.a.same_node(a) && slot.b.same_node(b)) return slot.joined;
  }
  std::optional<ast::Type> joined = typing::join(a, b);
  // A join that gives the recorded type again hands back that very tree:
  // the entry then keeps it, and the next row's join of an equal node
  // with the same type finds this slot instead of missing on a fresh
  // copy every time.
  if (joined && *joined == a) joined = a;
  slots_[next_] = Slot{a, b, joined};
  next_ = (next_ + 1) % kSlots;
  return joined;
}

}  // namespace corvane::sarvik_ast
