// Type transforms, constant integer values and bottom-up normalisation.
#include "corvane_typing/normalize.h"

#include <fmt/format.h>

#include <limits>

#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"

namespace corvane::typing {

namespace node = ast::node;
namespace ty = ast::ty;

namespace {

// The only int64 value whose negation does not fit. Neg, Abs, Div and Rem test for it before they
// compute, because signed overflow is undefined behaviour in C++.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::optional<std::int64_t> apply_unary(ast::UnaryNumericOp op, std::int64_t v) {
  switch (op) {
    case ast::UnaryNumericOp::Neg:
      if (v == kMin) return std::nullopt;
      return -v;
    case ast::UnaryNumericOp::Abs:
      if (v == kMin) return std::nullopt;
      return v < 0 ? -v : v;
    default:
      return std::nullopt;
  }
}

// a to the power b, exactly: the whole exponent takes part, so a huge
// exponent overflows (or stays 0, 1 or -1 for those bases) instead of being
// cut to its low bits.
std::optional<std::int64_t> power(std::int64_t a, std::int64_t b) {
  // Has to come before the cast below, which would turn -1 into 2^64 - 1. Bases 1 and -1 get no
  // exception: a negative exponent has no value for them either.
  if (b < 0) return std::nullopt;
  std::int64_t result = 1;
  std::int64_t base = a;
  std::uint64_t e = static_cast<std::uint64_t>(b);
  // Square-and-multiply over the bits of e. For 3^5: e=5 makes result 3 and base 9, e=2 makes base
  // 81, e=1 makes result 243. With b = 0 the loop never runs and the result is 1, also for base 0.
  while (e > 0) {
    if (e & 1u) {
      if (__builtin_mul_overflow(result, base, &result)) return std::nullopt;
    }
    e >>= 1;
    // The test of e skips the squaring after the last bit. Without it 2^32 would be rejected: base
    // is already 2^32 when the last bit is used, and squaring it once more overflows.
    if (e > 0 && __builtin_mul_overflow(base, base, &base)) {
      // |base| >= 2 here, so any further factor overflows.
      return std::nullopt;
    }
  }
  return result;
}

std::optional<std::int64_t> apply_binary(ast::BinaryNumericOp op, std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  switch (op) {
    case ast::BinaryNumericOp::Add:
      if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
      return r;
    case ast::BinaryNumericOp::Sub:
      if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
      return r;
    case ast::BinaryNumericOp::Mul:
      if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
      return r;
    case ast::BinaryNumericOp::Div:
      // The second condition is the one quotient that overflows: kMin / -1 would be 2^63. Other
      // quotients truncate toward zero, so -7 / 2 gives -3.
      if (b == 0 || (a == kMin && b == -1)) return std::nullopt;
      return a / b;
    case ast::BinaryNumericOp::Rem:
      // Same guards as Div: C++ leaves a % b undefined when a / b does not fit, even though the
      // remainder would be 0. The sign follows the dividend, so -7 % 2 gives -1.
      if (b == 0 || (a == kMin && b == -1)) return std::nullopt;
      return a % b;
    case ast::BinaryNumericOp::Pow:
      return power(a, b);
    case ast::BinaryNumericOp::Min:
      return a < b ? a : b;
    case ast::BinaryNumericOp::Max:
      return a > b ? a : b;
  }
  return std::nullopt;
}

}  // namespace

// A literal is answered at once, anything but a numeric operator is rejected, and only operator
// trees reach the stack walk. The frames hold plain pointers into root, which must stay alive and
// unchanged during the call.
std::optional<std::int64_t> const_integer_value(const ast::Expr& root) {
  // A leaf needs no walk: bounds are mostly a name or a literal, and the
  // normalisation of each RangeNat asks for their value.
  const ast::Expr* top = &root;
  while (const auto* sig = top->dyn<node::Sig>()) top = &sig->body.inner;
  if (const auto* lit = top->dyn<node::Literal>()) {
    const auto* i = std::get_if<ast::lit::Integer>(&lit->literal.inner.v);
    if (!i) return std::nullopt;
    return i->value.inner;
  }
  if (!top->is<node::OverloadedUnaryNumeric>() && !top->is<node::OverloadedBinaryNumeric>()) return std::nullopt;
  // Post-order over an explicit stack: bounds built by Python loops can be
  // chains of a million additions. Every operator maps an absent operand
  // value to an absent result, so the first absent value ends the walk.
  struct Frame {
    // An unexpanded frame still has to push its operands. An expanded one is popped after its
    // operands have been evaluated, when their values lie on top of `values`.
    const ast::Expr* e;
    bool expanded;
  };
  std::vector<Frame> stack{{&root, false}};
  // Results of finished subexpressions, the latest on top. For 5 - 2 the stack becomes [5], then
  // [5, 2]; the operator pops 2 as rhs and overwrites 5 with 3.
  std::vector<std::int64_t> values;
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    const ast::Expr* e = f.e;
    if (!f.expanded) {
      // Annotations are transparent.
      while (const auto* sig = e->dyn<node::Sig>()) e = &sig->body.inner;
      if (const auto* lit = e->dyn<node::Literal>()) {
        const auto* i = std::get_if<ast::lit::Integer>(&lit->literal.inner.v);
        if (!i) return std::nullopt;
        values.push_back(i->value.inner);
      } else if (const auto* u = e->dyn<node::OverloadedUnaryNumeric>()) {
        // Tested before the operand is pushed, so an unsupported operator ends the walk without
        // evaluating what is below it.
        if (u->op.inner != ast::UnaryNumericOp::Neg && u->op.inner != ast::UnaryNumericOp::Abs) return std::nullopt;
        // Pushes e, not f.e: e has been moved past the annotations, so the expanded frame points
        // at the operator itself and the casts in the second half hold.
        stack.push_back({e, true});
        stack.push_back({&u->arg.inner, false});
      } else if (const auto* b = e->dyn<node::OverloadedBinaryNumeric>()) {
        stack.push_back({e, true});
        // The rhs is pushed first so that the lhs is popped and evaluated first. Swapping the two
        // pushes would exchange the operands of Sub, Div, Rem and Pow.
        stack.push_back({&b->rhs.inner, false});
        stack.push_back({&b->lhs.inner, false});
      } else {
        return std::nullopt;
      }
      continue;
    }
    if (const auto* u = e->dyn<node::OverloadedUnaryNumeric>()) {
      auto r = apply_unary(u->op.inner, values.back());
      if (!r) return std::nullopt;
      values.back() = *r;
    } else {
      const auto& b = e->as<node::OverloadedBinaryNumeric>();
      std::int64_t rhs = values.back();
      values.pop_back();
      auto r = apply_binary(b.op.inner, values.back(), rhs);
      if (!r) return std::nullopt;
      values.back() = *r;
    }
  }
  // A literal adds one value, a unary operator keeps the count and a binary one lowers it by one,
  // so exactly one value is left here.
  return values.back();
}

std::optional<std::int64_t> const_integer_value(const LExpr& e) { return const_integer_value(e.inner); }

const Type& element_type_of_set(const LExpr& set) {
  const Type& t = type_of(set);
  if (const auto* s = t.dyn<ty::Set>()) return s->element.inner;
  throw InternalError(
      fmt::format("internal error: entered unreachable code: ElementOf[{}] must wrap a set type, but got: {}",
                  ast::display(set), ast::display(t)));
}

bool resolve_element_of(Type& t) {
  const auto* e = t.dyn<ty::ElementOf>();
  if (!e) return false;
  // A copy, taken before the assignment: e and the reference returned by element_type_of_set
  // belong to the node that t is about to give up.
  Type element = element_type_of_set(e->set);
  t = std::move(element);
  return true;
}

bool range_two_to_binary(Type& t) {
  const auto* r = t.dyn<ty::RangeNat>();
  if (!r) return false;
  // The bound is evaluated, not matched as a literal, so RangeNat[1 + 1] becomes binary too. A
  // bound without a constant value, such as a name, leaves t alone.
  auto v = const_integer_value(r->upper_bound);
  if (!v || *v != 2) return false;
  t = scalar(Stage::Static, ScalarKind::Binary);
  return true;
}

bool element_of_labels_to_category_label(Type& t) {
  const auto* e = t.dyn<ty::ElementOf>();
  if (!e) return false;
  const auto* labels = e->set.inner.dyn<node::IterCategoryLabels>();
  if (!labels) return false;
  // The new type is complete before t is assigned, which matters because `labels` points into the
  // old one.
  t = Type::make(ty::CategoryLabel{ast::Located<Symbol>(labels->name)});
  return true;
}

bool range_nat_to_natural(Type& t) {
  if (!t.is<ty::RangeNat>()) return false;
  t = scalar(Stage::Static, ScalarKind::Natural);
  return true;
}

bool element_of_natural_set_to_range(Type& t) {
  const auto* e = t.dyn<ty::ElementOf>();
  if (!e) return false;
  const auto* to_set = e->set.inner.dyn<node::ToSet>();
  if (!to_set) return false;
  if (!is_subtype(type_of(to_set->operand), scalar(Stage::Static, ScalarKind::Natural))) return false;
  // Copied out first, since to_set lives inside t and the assignment below replaces t.
  LExpr bound = to_set->operand;
  t = range_nat(std::move(bound));
  return true;
}

// ---- One-layer view -------------------------------------------------------

TypeLayer TypeLayer::project(Type t) {
  // The slots are filled from t while node_ keeps the whole original, children included. That is
  // what lets embed find out whether a slot was replaced.
  TypeLayer layer;
  switch (t.kind()) {
    case ast::TypeKind::Tuple:
      layer.slots_ = t.as<ty::Tuple>().components;
      break;
    case ast::TypeKind::Set:
      layer.slots_ = {t.as<ty::Set>().element};
      break;
    case ast::TypeKind::Arrow:
      layer.slots_ = {t.as<ty::Arrow>().domain, t.as<ty::Arrow>().codomain};
      break;
    case ast::TypeKind::Comparison:
      layer.slots_ = {t.as<ty::Comparison>().lhs, t.as<ty::Comparison>().rhs};
      break;
    case ast::TypeKind::PartialDict:
      layer.slots_ = {t.as<ty::PartialDict>().key, t.as<ty::PartialDict>().value};
      break;
    case ast::TypeKind::TotalDict:
      layer.slots_ = {t.as<ty::TotalDict>().key, t.as<ty::TotalDict>().value};
      break;
    default:
      break;
  }
  // Must stay last: the cases above still read t. The kinds handled there must match has_slots,
  // has_rewritable_node and embed.
  layer.node_ = std::move(t);
  return layer;
}

namespace {
// Compares node identity and span, not structure, so a child rebuilt with equal contents counts as
// changed. `now` needs at least as many entries as `before`.
bool same_slots(const std::vector<LType>& now, std::initializer_list<const LType*> before) {
  std::size_t i = 0;
  for (const LType* b : before) {
    if (!now[i].inner.same_node(b->inner) || !(now[i].src_span == b->src_span)) return false;
    ++i;
  }
  return true;
}
}  // namespace

Type TypeLayer::embed() && {
  std::vector<LType>& s = slots_;
  switch (node_.kind()) {
    case ast::TypeKind::Tuple: {
      const auto& old = node_.as<ty::Tuple>().components;
      bool same = true;
      // Runs over the old component count, so a caller that edits slots() must not shorten the
      // vector.
      for (std::size_t i = 0; i < old.size() && same; ++i) {
        same = s[i].inner.same_node(old[i].inner) && s[i].src_span == old[i].src_span;
      }
      if (same) return std::move(node_);
      return tuple_of(std::move(s));
    }
    case ast::TypeKind::Set:
      if (same_slots(s, {&node_.as<ty::Set>().element})) return std::move(node_);
      return set_of(std::move(s[0]));
    case ast::TypeKind::Arrow: {
      const auto& a = node_.as<ty::Arrow>();
      if (same_slots(s, {&a.domain, &a.codomain})) return std::move(node_);
      return arrow(std::move(s[0]), std::move(s[1]));
    }
    case ast::TypeKind::Comparison: {
      const auto& c = node_.as<ty::Comparison>();
      if (same_slots(s, {&c.lhs, &c.rhs})) return std::move(node_);
      return comparison(std::move(s[0]), std::move(s[1]));
    }
    case ast::TypeKind::PartialDict: {
      const auto& d = node_.as<ty::PartialDict>();
      if (same_slots(s, {&d.key, &d.value})) return std::move(node_);
      return partial_dict(std::move(s[0]), std::move(s[1]));
    }
    case ast::TypeKind::TotalDict: {
      const auto& d = node_.as<ty::TotalDict>();
      if (same_slots(s, {&d.key, &d.value})) return std::move(node_);
      return total_dict(std::move(s[0]), std::move(s[1]));
    }
    default:
      return std::move(node_);
  }
}

TypeLayer TypeLayer::map_children(const std::function<Type(Type)>& f) && {
  // Only the type inside each slot is replaced; its span stays. f runs once per slot in visiting
  // order, and deeper levels are left to f itself.
  for (LType& slot : slots_) slot.inner = f(std::move(slot.inner));
  return std::move(*this);
}

Type rewrite_bottom_up(Type t, const std::function<bool(Type&)>& combined) {
  // Explicit stack of layers whose slots are being rewritten, so that a
  // deeply nested type needs no deep C stack.
  struct Frame {
    TypeLayer layer;
    // Index of the slot being rewritten. While its child is on the stack, that slot is moved-from
    // and must not be read.
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({TypeLayer::project(std::move(t))});
  for (;;) {
    Frame& top = stack.back();
    if (top.next < top.layer.slots().size()) {
      Type child = std::move(top.layer.slots()[top.next].inner);
      // May reallocate the stack and leave `top` dangling, hence the immediate `continue`, which
      // fetches the top frame afresh.
      stack.push_back({TypeLayer::project(std::move(child))});
      continue;
    }
    Type r = std::move(top.layer).embed();
    // Ends only on a call that reports no change, so passes that keep undoing each other would
    // loop forever. The layer is not projected again after a replacement.
    while (combined(r)) {
    }
    stack.pop_back();
    if (stack.empty()) return r;
    Frame& parent = stack.back();
    parent.layer.slots()[parent.next].inner = std::move(r);
    // Advanced only after the child's result is stored, so `next` still names the right slot in
    // the line above.
    ++parent.next;
  }
}

namespace {

// Whether every pass of the list is one of this file's, each of which fires
// only at a RangeNat or an ElementOf node.
bool only_builtin_passes(PassList passes) {
  // Passes are recognised by function address, and an empty list counts as built-in. A pass may be
  // listed here only if it fires at no other kind than those of rewritable_kind; otherwise
  // normalize could skip a type it should change.
  for (TypePass p : passes) {
    if (p != &resolve_element_of && p != &range_two_to_binary && p != &element_of_labels_to_category_label &&
        p != &range_nat_to_natural && p != &element_of_natural_set_to_range) {
      return false;
    }
  }
  return true;
}

// The kinds at which a built-in pass fires, and those whose slots the
// rewrite enters.
bool rewritable_kind(ast::TypeKind k) { return k == ast::TypeKind::RangeNat || k == ast::TypeKind::ElementOf; }
// Has to name the same kinds as TypeLayer::project. With a kind missing here, has_rewritable_node
// would call such a type a leaf and miss a RangeNat inside it.
bool has_slots(ast::TypeKind k) {
  switch (k) {
    case ast::TypeKind::Tuple:
    case ast::TypeKind::Set:
    case ast::TypeKind::Arrow:
    case ast::TypeKind::Comparison:
    case ast::TypeKind::PartialDict:
    case ast::TypeKind::TotalDict:
      return true;
    default:
      return false;
  }
}

// Whether a RangeNat or ElementOf node is reachable through the slots that
// the rewrite enters. Without one the built-in passes fire nowhere and the
// rewrite gives back the same node, so it can be skipped: inference asks
// for the normal form of a scalar at nearly every node of a long chain.
bool has_rewritable_node(const Type& root) {
  // Answers for a type without slots before the vector below allocates anything.
  if (!has_slots(root.kind())) return rewritable_kind(root.kind());
  // Pointers into root, which is only read. The visiting order does not matter, as a single hit
  // decides the answer.
  std::vector<const Type*> stack{&root};
  while (!stack.empty()) {
    const Type& t = *stack.back();
    stack.pop_back();
    if (rewritable_kind(t.kind())) return true;
    switch (t.kind()) {
      case ast::TypeKind::Tuple:
        for (const LType& c : t.as<ty::Tuple>().components) stack.push_back(&c.inner);
        break;
      case ast::TypeKind::Set:
        stack.push_back(&t.as<ty::Set>().element.inner);
        break;
      case ast::TypeKind::Arrow:
        stack.push_back(&t.as<ty::Arrow>().domain.inner);
        stack.push_back(&t.as<ty::Arrow>().codomain.inner);
        break;
      case ast::TypeKind::Comparison:
        stack.push_back(&t.as<ty::Comparison>().lhs.inner);
        stack.push_back(&t.as<ty::Comparison>().rhs.inner);
        break;
      case ast::TypeKind::PartialDict:
        stack.push_back(&t.as<ty::PartialDict>().key.inner);
        stack.push_back(&t.as<ty::PartialDict>().value.inner);
        break;
      case ast::TypeKind::TotalDict:
        stack.push_back(&t.as<ty::TotalDict>().key.inner);
        stack.push_back(&t.as<ty::TotalDict>().value.inner);
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

Type normalize(Type t, PassList passes) {
  // The shortcut depends on both tests: a pass from elsewhere might fire at any kind of node, so
  // its list always takes the full rewrite.
  if (only_builtin_passes(passes) && !has_rewritable_node(t)) return t;
  auto combined = [passes](Type& node) {
    bool fired = false;
    // `|=` does not short-circuit, so later passes see what earlier ones produced in the same
    // round. With the standard list, ElementOf[set(2)] first becomes RangeNat[2] and then static
    // binary, provided the literal's type is at most static natural.
    for (auto it = passes.rbegin(); it != passes.rend(); ++it) fired |= (*it)(node);
    return fired;
  };
  return rewrite_bottom_up(std::move(t), combined);
}

Type normalize_standard(const Type& t) { return normalize(t, kStandardPasses); }

}  // namespace corvane::typing
