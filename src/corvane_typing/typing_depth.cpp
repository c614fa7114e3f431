// The nesting depth of the input of inference, checking and conversion.
#include "corvane_typing/typing_depth.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_ast/children.h"

namespace corvane::typing {

namespace {

namespace node = ast::node;
namespace ty = ast::ty;

struct Item {
  const ast::LExpr* expr;  // exactly one of the two is set
  const ast::LType* type;
  std::size_t depth;
};

// A walk's buffers. Depths are measured for every constraint side and every
// outermost typing call, mostly of trees of a few nodes, where allocating
// the buffers anew had cost as much as the walk; each thread keeps one set
// between walks, and a walk that grew them past a few thousand entries (a
// long chain) gives the memory back.
struct WalkBuffers {
  std::vector<Item> stack;
  std::vector<const ast::LExpr*> children;
  absl::flat_hash_map<const RcObject*, std::size_t> seen;
  bool in_use = false;
};

constexpr std::size_t kKeptEntries = 4096;

class DepthWalk {
 public:
  // The walk stops once a level past `limit` is met: the tree is then
  // deeper than the limit whatever lies below.
  DepthWalk(WalkBuffers& buffers, std::size_t limit)
      : stack_(buffers.stack), children_(buffers.children), seen_(buffers.seen), limit_(limit) {}

  std::size_t run(Item root) {
    stack_.push_back(root);
    while (!stack_.empty() && max_ <= limit_) {
      Item item = stack_.back();
      stack_.pop_back();
      max_ = std::max(max_, item.depth);
      if (item.expr) {
        visit_expr(*item.expr, item.depth);
      } else {
        visit_type(*item.type, item.depth);
      }
    }
    return max_;
  }

 private:
  // False when a shared node was already walked from at least this depth.
  bool first_visit(const RcObject* node, std::size_t depth) {
    if (node->ref_count() <= 1) return true;
    auto [it, inserted] = seen_.try_emplace(node, depth);
    if (inserted) return true;
    if (it->second >= depth) return false;
    it->second = depth;
    return true;
  }

  // A leaf (a name, a literal: no children, no types to enter) counts its
  // depth where it is met, with no visit: a chain's terms are mostly leaves.
  void push_expr(const ast::LExpr& e, std::size_t depth) {
    if (!e.inner.empty() && (e.inner.is<node::FVar>() || e.inner.is<node::Literal>())) {
      max_ = std::max(max_, depth);
      return;
    }
    stack_.push_back(Item{&e, nullptr, depth});
  }
  void push_type(const ast::LType& t, std::size_t depth) { stack_.push_back(Item{nullptr, &t, depth}); }

  void visit_expr(const ast::LExpr& e, std::size_t depth) {
    if (e.inner.empty() || !first_visit(e.inner.node(), depth)) return;
    const std::size_t next = depth + 1;
    if (const auto* sig = e.inner.dyn<node::Sig>()) push_type(sig->sig, next);
    if (const auto* lam = e.inner.dyn<node::Lam>(); lam && lam->type_hint) push_type(*lam->type_hint, next);
    children_.clear();
    ast::append_children(e.inner, children_);
    for (const ast::LExpr* c : children_) push_expr(*c, next);
  }

  void push_shape(const std::vector<ast::DimensionSpec>& shape, std::size_t depth) {
    for (const ast::DimensionSpec& d : shape) {
      if (!d.is_inferred()) push_type(d.type, depth);
    }
  }

  void visit_type(const ast::LType& t, std::size_t depth) {
    if (t.inner.empty() || !first_visit(t.inner.node(), depth)) return;
    const std::size_t next = depth + 1;
    ast::visit(t.inner, [&](const auto& p) {
      using P = std::decay_t<decltype(p)>;
      if constexpr (std::is_same_v<P, ty::Tensor> || std::is_same_v<P, ty::Jagged>) {
        push_shape(p.spec.shape, next);
        push_type(p.spec.element, next);
      } else if constexpr (std::is_same_v<P, ty::Tuple>) {
        for (const ast::LType& c : p.components) push_type(c, next);
      } else if constexpr (std::is_same_v<P, ty::Set>) {
        push_type(p.element, next);
      } else if constexpr (std::is_same_v<P, ty::Arrow>) {
        push_type(p.domain, next);
        push_type(p.codomain, next);
      } else if constexpr (std::is_same_v<P, ty::Comparison>) {
        push_type(p.lhs, next);
        push_type(p.rhs, next);
      } else if constexpr (std::is_same_v<P, ty::PartialDict> || std::is_same_v<P, ty::TotalDict>) {
        push_type(p.key, next);
        push_type(p.value, next);
      } else if constexpr (std::is_same_v<P, ty::RangeNat>) {
        push_expr(p.upper_bound, next);
      } else if constexpr (std::is_same_v<P, ty::ElementOf>) {
        push_expr(p.set, next);
      }
    });
  }

  std::vector<Item>& stack_;
  std::vector<const ast::LExpr*>& children_;
  absl::flat_hash_map<const RcObject*, std::size_t>& seen_;
  std::size_t limit_;
  std::size_t max_ = 0;
};

// The deepest level under `root` on the buffers `kept`, walking no further
// than the first level past `limit` (on fresh buffers should a walk ever
// start inside another). Kept apart from its callers (no inlining, no
// constant propagation), so that the caller looks the thread's buffers up
// once: the compiler otherwise looks thread storage up again at every use.
[[gnu::noipa]] std::size_t walk_depth_on(WalkBuffers& kept, Item root, std::size_t limit) {
  if (kept.in_use) {
    WalkBuffers own;
    return DepthWalk(own, limit).run(root);
  }
  kept.in_use = true;
  std::size_t depth = 0;
  try {
    depth = DepthWalk(kept, limit).run(root);
  } catch (...) {
    kept = WalkBuffers();
    throw;
  }
  kept.stack.clear();
  kept.children.clear();
  if (kept.stack.capacity() > kKeptEntries) std::vector<Item>().swap(kept.stack);
  if (kept.children.capacity() > kKeptEntries) std::vector<const ast::LExpr*>().swap(kept.children);
  if (kept.seen.size() > kKeptEntries) {
    absl::flat_hash_map<const RcObject*, std::size_t>().swap(kept.seen);
  } else {
    kept.seen.clear();
  }
  kept.in_use = false;
  return depth;
}

// Whether a tree is deeper than a small limit, decided by recursion, which
// the limit keeps shallow, for the trees of a few nodes that are nearly all
// a detection's constraint sides: the explicit stack's pushes and pops and
// the shared nodes' marks had cost more than the nodes themselves. The
// walk keeps no marks, so it counts its visits instead and leaves a tree
// past kSmallVisits of them (a shared node met along many paths, or a large
// tree) undecided, to the walk that marks what it has seen. Children are
// listed at the end of the buffers' one list and taken off as each node is
// done.
class SmallWalk {
 public:
  enum class Answer : std::uint8_t { Within, Exceeds, Undecided };
  static constexpr std::size_t kLargestLimit = 256;

  SmallWalk(std::vector<const ast::LExpr*>& children, std::size_t limit) : children_(children), limit_(limit) {}

  Answer run(const ast::LExpr& root) {
    expr(root, 1);
    return answer_;
  }

 private:
  static constexpr std::size_t kSmallVisits = 256;

  // False once the answer is known: a level past the limit, or too many
  // visits to decide.
  bool count(std::size_t depth) {
    if (depth > limit_) {
      answer_ = Answer::Exceeds;
      return false;
    }
    if (++visits_ > kSmallVisits) {
      answer_ = Answer::Undecided;
      return false;
    }
    return true;
  }

  bool expr(const ast::LExpr& e, std::size_t depth) {
    if (!count(depth)) return false;
    if (e.inner.empty() || e.inner.is<node::FVar>() || e.inner.is<node::Literal>()) return true;
    const std::size_t next = depth + 1;
    if (const auto* sig = e.inner.dyn<node::Sig>(); sig && !type(sig->sig, next)) return false;
    if (const auto* lam = e.inner.dyn<node::Lam>(); lam && lam->type_hint && !type(*lam->type_hint, next)) {
      return false;
    }
    const std::size_t begin = children_.size();
    ast::append_children(e.inner, children_);
    const std::size_t end = children_.size();
    bool going = true;
    for (std::size_t i = begin; i < end && going; ++i) going = expr(*children_[i], next);
    children_.resize(begin);
    return going;
  }

  bool shape(const std::vector<ast::DimensionSpec>& dims, std::size_t depth) {
    for (const ast::DimensionSpec& d : dims) {
      if (!d.is_inferred() && !type(d.type, depth)) return false;
    }
    return true;
  }

  bool type(const ast::LType& t, std::size_t depth) {
    if (!count(depth)) return false;
    if (t.inner.empty()) return true;
    const std::size_t next = depth + 1;
    return ast::visit(t.inner, [&](const auto& p) {
      using P = std::decay_t<decltype(p)>;
      if constexpr (std::is_same_v<P, ty::Tensor> || std::is_same_v<P, ty::Jagged>) {
        return shape(p.spec.shape, next) && type(p.spec.element, next);
      } else if constexpr (std::is_same_v<P, ty::Tuple>) {
        for (const ast::LType& c : p.components) {
          if (!type(c, next)) return false;
        }
        return true;
      } else if constexpr (std::is_same_v<P, ty::Set>) {
        return type(p.element, next);
      } else if constexpr (std::is_same_v<P, ty::Arrow>) {
        return type(p.domain, next) && type(p.codomain, next);
      } else if constexpr (std::is_same_v<P, ty::Comparison>) {
        return type(p.lhs, next) && type(p.rhs, next);
      } else if constexpr (std::is_same_v<P, ty::PartialDict> || std::is_same_v<P, ty::TotalDict>) {
        return type(p.key, next) && type(p.value, next);
      } else if constexpr (std::is_same_v<P, ty::RangeNat>) {
        return expr(p.upper_bound, next);
      } else if constexpr (std::is_same_v<P, ty::ElementOf>) {
        return expr(p.set, next);
      } else {
        return true;
      }
    });
  }

  std::vector<const ast::LExpr*>& children_;
  std::size_t limit_;
  std::size_t visits_ = 0;
  Answer answer_ = Answer::Within;
};

// Whether `root` is deeper than `limit`, by the small walk when the limit
// allows it and it decides, else by the full one; on the buffers `kept`
// as walk_depth_on.
[[gnu::noipa]] bool exceeds_on(WalkBuffers& kept, const ast::LExpr& root, std::size_t limit) {
  if (limit <= SmallWalk::kLargestLimit && !kept.in_use) {
    SmallWalk::Answer answer = SmallWalk::Answer::Undecided;
    try {
      answer = SmallWalk(kept.children, limit).run(root);
    } catch (...) {
      kept = WalkBuffers();
      throw;
    }
    kept.children.clear();
    if (answer != SmallWalk::Answer::Undecided) return answer == SmallWalk::Answer::Exceeds;
  }
  return walk_depth_on(kept, Item{&root, nullptr, 1}, limit) > limit;
}

// Each thread's one set of buffers, which both walks share.
thread_local WalkBuffers t_kept;

std::size_t walk_depth(Item root, std::size_t limit) { return walk_depth_on(t_kept, root, limit); }

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

}  // namespace

std::size_t typing_nesting_depth(const ast::LExpr& e) { return walk_depth(Item{&e, nullptr, 1}, kNoLimit); }
std::size_t typing_nesting_depth(const ast::LType& t) { return walk_depth(Item{nullptr, &t, 1}, kNoLimit); }

bool typing_nesting_depth_exceeds(const ast::LExpr& e, std::size_t limit) { return exceeds_on(t_kept, e, limit); }

}  // namespace corvane::typing
