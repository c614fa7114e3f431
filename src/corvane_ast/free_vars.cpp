// The lazy free-variable walk and its name-only companions.
#include "corvane_ast/free_vars.h"

#include "corvane_ast/children.h"

namespace corvane::ast {
namespace {

// Finds the FVar nodes of a tree depth-first, using an explicit stack instead of recursion, so
// deep trees don't exhaust the call stack. Nodes are sorted by classify before stacking, and those
// that can yield nothing are dropped at once. The walk exists in two forms: for_each_free_var runs
// it to the end with a callback, while FreeVarIter suspends it between items. FreeVarNames chains
// one FreeVarIter per expression and passes on just the names, repeats included.
enum class Visit : std::uint8_t { Nothing, Item, Children };

Visit classify(const Expr& e) {
  switch (e.kind()) {
    case ExprKind::FVar:
      return Visit::Item;
    case ExprKind::Literal:
    case ExprKind::BVar:
    case ExprKind::IterCategoryLabels:
    case ExprKind::CategoryLabelCount:
    case ExprKind::Ext:
      return Visit::Nothing;
    // Kinds not listed above are expanded through append_children; one without children costs a
    // stack entry and yields nothing.
    default:
      return Visit::Children;
  }
}

}  // namespace

// The stack holds raw pointers, so the walk keeps its own handle to the root; on the heap, its
// address survives a move of the iterator.
FreeVarIter::FreeVarIter(const Expr& root) : root_(std::make_unique<const Expr>(root)) {
  if (root_->empty()) throw InternalError("free-variable walk of an empty tree");
  push(root_.get());
}

FreeVarIter free_vars(const Expr& e) { return FreeVarIter(e); }

void for_each_free_var(const Expr& root, absl::FunctionRef<void(Symbol)> fn) {
  std::vector<const Expr*> pending;
  std::vector<const LExpr*> children;
  auto push = [&](const Expr* e) {
    if (e->empty()) throw InternalError("free-variable walk met an empty node");
    if (classify(*e) != Visit::Nothing) pending.push_back(e);
  };
  if (root.empty()) throw InternalError("free-variable walk of an empty tree");
  push(&root);
  while (!pending.empty()) {
    const Expr* e = pending.back();
    pending.pop_back();
    if (e->is<node::FVar>()) {
      fn(e->as<node::FVar>().name);
      continue;
    }
    children.clear();
    append_children(*e, children);
    // Pushed in reverse so that the first child is popped first: for children a, b the stack gets
    // b, then a.
    for (auto it = children.rbegin(); it != children.rend(); ++it) push(&(*it)->inner);
  }
}

void FreeVarIter::push(const Expr* e) {
  if (e->empty()) throw InternalError("free-variable walk met an empty node");
  switch (classify(*e)) {
    case Visit::Nothing:
      return;  // never stacked: it yields nothing
    case Visit::Item:
      ++pending_fvars_;
      break;
    case Visit::Children:
      ++pending_inner_;
      break;
  }
  // The two counters always add up to the stack's size; advance() lowers the matching one on each
  // pop.
  stack_.push_back(e);
}

const Expr* FreeVarIter::advance() {
  while (!stack_.empty()) {
    const Expr* e = stack_.back();
    stack_.pop_back();
    if (e->is<node::FVar>()) {
      --pending_fvars_;
      return e;
    }
    --pending_inner_;
    scratch_.clear();
    append_children(*e, scratch_);
    for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) push(&(*it)->inner);
  }
  return nullptr;
}

std::optional<FreeVarItem> FreeVarIter::next() {
  const Expr* e = advance();
  if (!e) return std::nullopt;
  const auto& v = e->as<node::FVar>();
  return FreeVarItem{v.name, v.ext};
}

std::size_t FreeVarIter::skip(std::size_t n) {
  std::size_t done = 0;
  while (done < n && advance()) ++done;
  return done;
}

std::optional<FreeVarItem> FreeVarIter::nth(std::size_t n) {
  // Counts from zero: nth(2) drops two items and returns the third, or nothing if the walk ends
  // sooner.
  if (skip(n) < n) return std::nullopt;
  return next();
}

SizeHint FreeVarIter::size_hint() const {
  // With no inner nodes left the count is exact. For App(f, Tuple(x, y)) the upper bound is
  // missing until the tuple is expanded; after x is returned, both bounds are 1.
  if (pending_inner_ == 0) return SizeHint{pending_fvars_, pending_fvars_};
  return SizeHint{pending_fvars_, std::nullopt};
}

FreeVarNames::FreeVarNames(std::span<const LExpr> exprs) : exprs_(exprs) {}
FreeVarNames::FreeVarNames(std::span<const std::optional<LExpr>> exprs) : exprs_(exprs) {}

bool FreeVarNames::start_next_element() {
  return std::visit(
      [&](const auto& exprs) {
        while (next_index_ < exprs.size()) {
          const auto& element = exprs[next_index_++];
          if constexpr (std::is_same_v<std::decay_t<decltype(element)>, LExpr>) {
            current_.emplace(element.inner);
            return true;
          } else {
            if (!element) continue;
            current_.emplace(element->inner);
            return true;
          }
        }
        current_.reset();
        return false;
      },
      exprs_);
}

std::optional<Symbol> FreeVarNames::next() {
  for (;;) {
    if (current_) {
      if (auto item = current_->next()) return item->name;
    }
    if (!start_next_element()) return std::nullopt;
  }
}

std::size_t FreeVarNames::skip(std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (current_) done += current_->skip(n - done);
    // Testing the count first leaves the current element in place, so next() resumes right after
    // the last skipped name.
    if (done == n || !start_next_element()) break;
  }
  return done;
}

std::optional<Symbol> FreeVarNames::nth(std::size_t n) {
  if (skip(n) < n) return std::nullopt;
  return next();
}

SizeHint FreeVarNames::size_hint() const {
  SizeHint h = current_ ? current_->size_hint() : SizeHint{0, 0};
  std::size_t total = std::visit([](const auto& exprs) { return exprs.size(); }, exprs_);
  // Elements not yet started may still add names, so only the lower bound holds.
  if (next_index_ < total) h.upper.reset();
  return h;
}

}  // namespace corvane::ast
