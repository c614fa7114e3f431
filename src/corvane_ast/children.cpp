// Direct children of expression nodes, rebuilding a node around new
// children, and the explicit-stack rewrite engine.
#include "corvane_ast/children.h"
#include "support/overloaded.h"

#include <span>
#include <string>
#include <utility>

#include <absl/container/flat_hash_map.h>

namespace corvane::ast {
namespace {

// The pointers lead into the parent node's own storage, so they hold only while that node is
// alive.
void push_all(std::span<const LExpr> v, std::vector<const LExpr*>& out) {
  for (const LExpr& c : v) out.push_back(&c);
}

// An absent child leaves no gap in the list, so the rebuilding side has to test the same optionals
// through next_if to stay aligned.
void push_optional(const std::optional<LExpr>& c, std::vector<const LExpr*>& out) {
  if (c) out.push_back(&*c);
}

// Hands out the new children in order and checks that they are all used.
class Cursor {
 public:
  // Both the node and the children are borrowed, so they must outlive the cursor.
  Cursor(const Expr& e, std::span<const LExpr> children) : e_(e), children_(children) {}

  // The reference points into the caller's span. Callers copy the handle from it, which leaves the
  // given children untouched.
  const LExpr& next() {
    if (pos_ >= children_.size()) fail();
    return children_[pos_++];
  }
  std::optional<LExpr> next_if(bool present) {
    if (!present) return std::nullopt;
    return next();
  }
  std::vector<LExpr> take(std::size_t n) {
    // pos_ never passes the size, so the subtraction cannot wrap; comparing what is left with n
    // also avoids an overflow in pos_ + n.
    if (children_.size() - pos_ < n) fail();
    std::vector<LExpr> out(children_.begin() + pos_, children_.begin() + pos_ + n);
    pos_ += n;
    return out;
  }
  // Too few children are caught by next and take while the node is being built. Too many show up
  // only here, so this must run after the rebuild.
  void finish() const {
    if (pos_ != children_.size()) fail();
  }

 private:
  [[noreturn]] void fail() const {
    throw InternalError("rebuild of a " + std::string(kind_name(e_.kind())) + " node given " +
                        std::to_string(children_.size()) + " children, which is not its number of children");
  }
  const Expr& e_;
  std::span<const LExpr> children_;
  std::size_t pos_ = 0;
};

// Compares node identity, not structure, so the cost per child stays constant however large the
// subtree. A child with the same node but a different span counts as changed, since the parent
// stores the span too.
bool same_children(std::span<const LExpr* const> old, std::span<const LExpr> children) {
  if (old.size() != children.size()) return false;
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (!old[i]->inner.same_node(children[i].inner) || !(old[i]->src_span == children[i].src_span)) return false;
  }
  return true;
}

// Each case must take children in exactly the order append_children lists them. The leaf cases
// take none: they are reached only when a leaf was given children, and the finish call in
// rebuild_from then throws.
Expr rebuild_changed(const Expr& e, Cursor& c) {
  return visit(e, Overloaded{
    [&](const node::Literal&) { return e; },
    [&](const node::FVar&) { return e; },
    [&](const node::BVar&) { return e; },
    [&](const node::IterCategoryLabels&) { return e; },
    [&](const node::CategoryLabelCount&) { return e; },
    [&](const node::Ext&) { return e; },
    [&](const node::Sig& x) { return Expr::make(node::Sig{c.next(), x.sig, x.ext}); },
    [&](const node::Tuple& x) { return Expr::make(node::Tuple{c.take(x.components.size()), x.ext}); },
    [&](const node::List& x) { return Expr::make(node::List{c.take(x.elements.size()), x.ext}); },
    [&](const node::Dict& x) {
      // The result can have fewer entries than the original. If {a: 1, b: 2} has its key b
      // rewritten to a, the second insertion finds a and the outcome is {a: 2}. All four children
      // are still consumed, so finish is satisfied.
      DictEntries entries;
      entries.reserve(x.entries.size());
      for (std::size_t i = 0; i < x.entries.size(); ++i) {
        LExpr key = c.next();
        LExpr value = c.next();
        // An equal key already present keeps its key and place and takes
        // this later value.
        entries.insert_or_assign(std::move(key), std::move(value));
      }
      return Expr::make(node::Dict{std::move(entries), x.ext});
    },
    [&](const node::Slice& x) {
      const SliceSpec& s = x.spec.inner;
      // Braced initialisation evaluates left to right, so start, stop and step are taken in that
      // order. For a slice with only a stop, one child is taken and it lands in stop.
      SliceSpec spec{c.next_if(s.start.has_value()), c.next_if(s.stop.has_value()), c.next_if(s.step.has_value())};
      return Expr::make(node::Slice{Located<SliceSpec>(std::move(spec), x.spec.src_span), x.ext});
    },
    [&](const node::Lam& x) { return Expr::make(node::Lam{x.pattern, x.type_hint, c.next(), x.ext}); },
    [&](const node::App& x) {
      // The first child goes into a local before the second is taken, which fixes the order in
      // plain sight; the other two-child cases do the same.
      LExpr lhs = c.next();
      return Expr::make(node::App{std::move(lhs), c.next(), x.ext});
    },
    [&](const node::OverloadedShapeOp& x) { return Expr::make(node::OverloadedShapeOp{x.op, c.next(), x.ext}); },
    [&](const node::OverloadedUnaryNumeric& x) {
      return Expr::make(node::OverloadedUnaryNumeric{x.op, c.next(), x.ext});
    },
    [&](const node::OverloadedUnaryLogical& x) {
      return Expr::make(node::OverloadedUnaryLogical{x.op, c.next(), x.ext});
    },
    [&](const node::OverloadedBinaryLogical& x) {
      LExpr lhs = c.next();
      return Expr::make(node::OverloadedBinaryLogical{x.op, std::move(lhs), c.next(), x.ext});
    },
    [&](const node::OverloadedBinaryNumeric& x) {
      LExpr lhs = c.next();
      return Expr::make(node::OverloadedBinaryNumeric{x.op, std::move(lhs), c.next(), x.ext});
    },
    [&](const node::OverloadedComparison& x) {
      LExpr lhs = c.next();
      return Expr::make(
          node::OverloadedComparison{Comparison{x.comparison.op, std::move(lhs), c.next(), x.comparison.ext}});
    },
    [&](const node::OverloadedNumericFold& x) {
      return Expr::make(node::OverloadedNumericFold{x.op, c.next(), x.ext});
    },
    [&](const node::FoldTensorLike& x) { return Expr::make(node::FoldTensorLike{x.op, c.next(), x.axis, x.ext}); },
    [&](const node::Map& x) {
      LExpr func = c.next();
      return Expr::make(node::Map{std::move(func), c.next(), x.ext});
    },
    [&](const node::Roll& x) {
      LExpr array = c.next();
      return Expr::make(node::Roll{std::move(array), c.next(), x.axis, x.ext});
    },
    [&](const node::Filter& x) {
      LExpr predicate = c.next();
      return Expr::make(node::Filter{std::move(predicate), c.next(), x.ext});
    },
    [&](const node::FlatMap& x) {
      LExpr func = c.next();
      return Expr::make(node::FlatMap{std::move(func), c.next(), x.ext});
    },
    [&](const node::Rows& x) { return Expr::make(node::Rows{c.next(), x.ext}); },
    [&](const node::Indices& x) { return Expr::make(node::Indices{c.next(), x.ext}); },
    [&](const node::Enumerate& x) { return Expr::make(node::Enumerate{c.next(), x.ext}); },
    [&](const node::NDEnumerate& x) { return Expr::make(node::NDEnumerate{c.next(), x.ext}); },
    [&](const node::Subscript& x) {
      LExpr body = c.next();
      // The count comes from the old node, so a rebuild cannot change how many subscripts there
      // are. The list keeps its own span, separate from those of its elements.
      Located<std::vector<LExpr>> subs(c.take(x.subscripts.inner.size()), x.subscripts.src_span);
      return Expr::make(node::Subscript{std::move(body), std::move(subs), x.ext});
    },
    [&](const node::ToSet& x) { return Expr::make(node::ToSet{c.next(), x.ext}); },
    [&](const node::Unique& x) { return Expr::make(node::Unique{c.next(), x.ext}); },
    [&](const node::DictOp& x) { return Expr::make(node::DictOp{x.op, c.next(), x.ext}); },
    [&](const node::Range& x) {
      // The visit picks the same range form as the old node, so the number of children taken is
      // one, two or three accordingly.
      RangeSpec spec = std::visit(Overloaded{
          [&](const range::To&) -> RangeSpec { return range::To{c.next()}; },
          [&](const range::FromTo&) -> RangeSpec {
            LExpr start = c.next();
            return range::FromTo{std::move(start), c.next()};
          },
          [&](const range::FromToStep&) -> RangeSpec {
            LExpr start = c.next();
            LExpr stop = c.next();
            return range::FromToStep{std::move(start), std::move(stop), c.next()};
          },
      }, x.spec);
      return Expr::make(node::Range{std::move(spec), x.ext});
    },
    [&](const node::GenArray& x) {
      LExpr func = c.next();
      return Expr::make(node::GenArray{std::move(func), c.take(x.shape.size()), x.ext});
    },
    [&](const node::GenDict& x) {
      LExpr key_set = c.next();
      return Expr::make(node::GenDict{std::move(key_set), c.next(), x.ext});
    },
  });
}

}  // namespace

// This order is the contract that rebuild_changed reads back. The function appends without
// clearing, which lets rewrite_bottom_up use one vector as a stack of child lists. For a Lam only
// the body is listed, so its pattern and type hint are never walked and are carried over as they
// are.
void append_children(const Expr& e, std::vector<const LExpr*>& out) {
  visit(e, Overloaded{
    [&](const node::Literal&) {},
    [&](const node::FVar&) {},
    [&](const node::BVar&) {},
    [&](const node::IterCategoryLabels&) {},
    [&](const node::CategoryLabelCount&) {},
    [&](const node::Ext&) {},
    [&](const node::Sig& x) { out.push_back(&x.body); },
    [&](const node::Tuple& x) { push_all(x.components, out); },
    [&](const node::List& x) { push_all(x.elements, out); },
    [&](const node::Dict& x) {
      // Keys and values alternate, so n entries give 2n children.
      for (const auto& entry : x.entries) {
        out.push_back(&entry.first);
        out.push_back(&entry.second);
      }
    },
    [&](const node::Slice& x) {
      push_optional(x.spec.inner.start, out);
      push_optional(x.spec.inner.stop, out);
      push_optional(x.spec.inner.step, out);
    },
    [&](const node::Lam& x) { out.push_back(&x.body); },
    [&](const node::App& x) { out.insert(out.end(), {&x.lhs, &x.rhs}); },
    [&](const node::OverloadedShapeOp& x) { out.push_back(&x.arg); },
    [&](const node::OverloadedUnaryNumeric& x) { out.push_back(&x.arg); },
    [&](const node::OverloadedUnaryLogical& x) { out.push_back(&x.arg); },
    [&](const node::OverloadedBinaryLogical& x) { out.insert(out.end(), {&x.lhs, &x.rhs}); },
    [&](const node::OverloadedBinaryNumeric& x) { out.insert(out.end(), {&x.lhs, &x.rhs}); },
    [&](const node::OverloadedComparison& x) { out.insert(out.end(), {&x.comparison.lhs, &x.comparison.rhs}); },
    [&](const node::OverloadedNumericFold& x) { out.push_back(&x.operand); },
    [&](const node::FoldTensorLike& x) { out.push_back(&x.arg); },
    [&](const node::Map& x) { out.insert(out.end(), {&x.func, &x.arg}); },
    [&](const node::Roll& x) { out.insert(out.end(), {&x.array, &x.offset}); },
    [&](const node::Filter& x) { out.insert(out.end(), {&x.predicate, &x.operand}); },
    [&](const node::FlatMap& x) { out.insert(out.end(), {&x.func, &x.arg}); },
    [&](const node::Rows& x) { out.push_back(&x.array); },
    [&](const node::Indices& x) { out.push_back(&x.array); },
    [&](const node::Enumerate& x) { out.push_back(&x.operand); },
    [&](const node::NDEnumerate& x) { out.push_back(&x.operand); },
    [&](const node::Subscript& x) {
      out.push_back(&x.body);
      push_all(x.subscripts.inner, out);
    },
    [&](const node::ToSet& x) { out.push_back(&x.operand); },
    [&](const node::Unique& x) { out.push_back(&x.operand); },
    [&](const node::DictOp& x) { out.push_back(&x.dict); },
    [&](const node::Range& x) {
      std::visit(Overloaded{
          [&](const range::To& r) { out.push_back(&r.stop); },
          [&](const range::FromTo& r) { out.insert(out.end(), {&r.start, &r.stop}); },
          [&](const range::FromToStep& r) { out.insert(out.end(), {&r.start, &r.stop, &r.step}); },
      }, x.spec);
    },
    [&](const node::GenArray& x) {
      out.push_back(&x.func);
      push_all(x.shape, out);
    },
    [&](const node::GenDict& x) { out.insert(out.end(), {&x.key_set, &x.func}); },
  });
}

namespace {

// Takes the old child list from the caller, so the rewrite loop need not gather it a second time.
Expr rebuild_from(const Expr& e, std::span<const LExpr* const> old, std::span<const LExpr> children) {
  // Returning the node itself is what keeps unchanged subtrees shared. A wrong number of children
  // compares as different and goes on to the cursor, which throws.
  if (same_children(old, children)) return e;
  Cursor c(e, children);
  Expr out = rebuild_changed(e, c);
  c.finish();
  return out;
}

}  // namespace

Expr rebuild(const Expr& e, std::span<const LExpr> children) {
  std::vector<const LExpr*> old;
  append_children(e, old);
  return rebuild_from(e, old, children);
}

namespace {

// One node whose children are being rewritten.
struct Frame {
  // Points at the root or at a child stored inside its parent in the input tree, which the
  // caller's root keeps alive for the whole walk.
  const LExpr* node;
  // Depth of this node itself; its children are entered at this value plus binder_step.
  std::uint64_t depth;
  // Positions are kept as indices because the vectors reallocate as they grow, which would leave
  // pointers or iterators dangling.
  std::size_t children_begin;  // into the pending-children list
  std::size_t next_child;
  std::size_t children_end;
  std::size_t results_begin;  // into the results stack
  bool shared;                // reachable along several paths: memoised
};

// The depth belongs to the key because the same node can rewrite differently under another number
// of binders: with abstract_fvars, a shared subtree holding a listed name gets BVar{0, 0} at depth
// 0 but BVar{1, 0} at depth 1.
struct MemoKey {
  const void* node;
  std::uint64_t depth;
  friend bool operator==(const MemoKey&, const MemoKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const MemoKey& k) {
    return H::combine(std::move(h), k.node, k.depth);
  }
};

}  // namespace

// Asks the hook about a node on the way down and rebuilds parents on the way up. A value from the
// hook is final and is not descended into; nullopt means the children are walked. The explicit
// stacks keep a deep tree from using up the call stack in this walk.
LExpr rewrite_bottom_up(const LExpr& root, std::uint64_t depth, RewriteHook hook) {
  std::vector<Frame> frames;
  std::vector<const LExpr*> pending;
  std::vector<LExpr> results;
  // Only nodes held by more than one handle can be met twice in one walk;
  // the memo keeps their rewrites so that a tree with much sharing is not
  // walked once per path.
  absl::flat_hash_map<MemoKey, Expr> memo;

  // Every normal return has either pushed one result or pushed one frame that will later leave one
  // result. The slicing of the results stack below depends on this.
  auto enter = [&](const LExpr* node, std::uint64_t d) {
    if (node->inner.empty()) throw InternalError("rewrite of a tree with an empty node");
    // The hook runs before the memo lookup, so it is asked at every meeting with a shared node,
    // and its replacements are not memoised.
    if (std::optional<LExpr> replaced = hook(*node, d)) {
      results.push_back(std::move(*replaced));
      return;
    }
    bool shared = node->inner.node()->ref_count() > 1;
    if (shared) {
      if (auto it = memo.find(MemoKey{node->inner.node(), d}); it != memo.end()) {
        // The memo holds the expression without a span, because each occurrence of a shared node
        // has its own.
        results.emplace_back(it->second, node->src_span);
        return;
      }
    }
    std::size_t begin = pending.size();
    append_children(node->inner, pending);
    if (pending.size() == begin) {  // a leaf the hook kept
      results.push_back(*node);
      return;
    }
    // The current size of results marks where this node's rewritten children will begin.
    frames.push_back(Frame{node, d, begin, begin, pending.size(), results.size(), shared});
  };

  enter(&root, depth);
  // For x + 1, the Add frame covers pending 0 to 2 with results_begin 0. Entering x and 1 leaves
  // two results, which are then replaced by the one rebuilt Add.
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.next_child < f.children_end) {
      const LExpr* child = pending[f.next_child++];
      // A push inside enter may reallocate frames and leave f dangling, so next_child is advanced
      // before the call and the loop fetches the frame again afterwards.
      enter(child, f.depth + binder_step(f.node->inner));
      continue;
    }
    // All children are done, and each left one result in order, so the tail of the stack is
    // exactly the new child list. Both spans view live vectors and must not be used after the
    // truncation below.
    std::span<const LExpr> kids(results.data() + f.results_begin, results.size() - f.results_begin);
    std::span<const LExpr* const> old(pending.data() + f.children_begin, f.children_end - f.children_begin);
    Expr rebuilt = rebuild_from(f.node->inner, old, kids);
    if (f.shared) memo.emplace(MemoKey{f.node->inner.node(), f.depth}, rebuilt);
    // Copied out before pop_back destroys the frame that f refers to.
    SrcSpan span = f.node->src_span;
    // Frames entered later have already removed their own entries, so cutting both vectors back to
    // this frame's start drops only its children.
    results.erase(results.begin() + static_cast<std::ptrdiff_t>(f.results_begin), results.end());
    pending.resize(f.children_begin);
    frames.pop_back();
    results.emplace_back(std::move(rebuilt), span);
  }
  if (results.size() != 1) throw InternalError("rewrite ended with an unbalanced result stack");
  return std::move(results.back());
}

}  // namespace corvane::ast
