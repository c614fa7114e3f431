// Structural equality and hashing of arithmetic functions, each one loop
// over an explicit work list.
#include <deque>
#include <vector>

#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using AF = ArithmeticFunction;

// The node as the walks read it: a compact product is replaced by the
// product node it stands for, kept in `store` for the rest of the walk.
const AF& as_tree_node(const AF& node, std::deque<AF>& store) {
  // A sum buffer passes through here unchanged; the later as_assoc() call turns it into its node
  // in place.
  const AF::ScaledVar* s = node.as_scaled_var();
  if (s == nullptr) return node;
  // A deque keeps earlier elements where they are as it grows. same_node still holds the first
  // expanded node while making the second, and the work list points into the operands of both.
  return store.emplace_back(expanded_product(*s));
}

// Whether the two nodes agree apart from their children; when they do,
// their child pairs are queued in order.
bool same_node(const AF& a_node, const AF& b_node, std::vector<std::pair<const AF*, const AF*>>& work,
               std::deque<AF>& store) {
  // kind() reports a compact product as AssocOp, so it gets past this test against a written-out
  // Mul node, and nodes of different kinds are rejected before any expansion.
  if (a_node.kind() != b_node.kind()) return false;
  const AF& a = as_tree_node(a_node, store);
  const AF& b = as_tree_node(b_node, store);
  switch (a.kind()) {
    case AF::Kind::DecVar:
      return *a.as_dec_var() == *b.as_dec_var();
    case AF::Kind::Constant:
      return model::numbers_equal(*a.as_constant(), *b.as_constant());
    case AF::Kind::Unary: {
      const auto& x = *a.as_unary();
      const auto& y = *b.as_unary();
      if (x.op != y.op) return false;
      work.emplace_back(&boxed_operand(x.operand), &boxed_operand(y.operand));
      return true;
    }
    case AF::Kind::NonAssocBinary: {
      const auto& x = *a.as_non_assoc();
      const auto& y = *b.as_non_assoc();
      if (x.op != y.op) return false;
      // The list is popped from the back, so the right pair goes in first and the left is compared
      // first.
      work.emplace_back(&boxed_operand(x.rhs), &boxed_operand(y.rhs));
      work.emplace_back(&boxed_operand(x.lhs), &boxed_operand(y.lhs));
      return true;
    }
    case AF::Kind::AssocOp: {
      const auto& x = *a.as_assoc();
      const auto& y = *b.as_assoc();
      // The loop indexes both lists by the size of x, so the sizes must match first. Operands pair
      // by position: Add[x, y] differs from Add[y, x].
      if (x.kind != y.kind || x.operands.size() != y.operands.size()) return false;
      for (std::size_t i = x.operands.size(); i-- > 0;) work.emplace_back(&x.operands[i], &y.operands[i]);
      return true;
    }
  }
  throw InternalError("arithmetic function of an unknown kind");
}

}  // namespace

bool operator==(const ArithmeticFunction& a, const ArithmeticFunction& b) {
  std::vector<std::pair<const AF*, const AF*>> work{{&a, &b}};
  // Must outlive the loop, since queued pointers may lead into expanded products.
  std::deque<AF> store;
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    // Skipping a node compared with itself agrees with the full walk because NaN equals NaN here.
    if (x == y) continue;
    if (!same_node(*x, *y, work, store)) return false;
  }
  return true;
}

void hash_function(model::HashStream& s, const ArithmeticFunction& f) {
  std::vector<const AF*> work{&f};
  std::deque<AF> store;
  while (!work.empty()) {
    const AF& node = as_tree_node(*work.back(), store);
    work.pop_back();
    // Add over variable 3 and constant 2 writes 4, 0, 2 (kind, operator, count), then 0, 3 for the
    // variable, then 1 and the number's word.
    s.word(static_cast<std::uint64_t>(node.kind()));
    switch (node.kind()) {
      case AF::Kind::DecVar:
        s.word(node.as_dec_var()->value);
        break;
      case AF::Kind::Constant:
        model::hash_number(s, *node.as_constant());
        break;
      case AF::Kind::Unary:
        s.word(static_cast<std::uint64_t>(node.as_unary()->op));
        work.push_back(&boxed_operand(node.as_unary()->operand));
        break;
      case AF::Kind::NonAssocBinary: {
        const auto& b = *node.as_non_assoc();
        s.word(static_cast<std::uint64_t>(b.op));
        work.push_back(&boxed_operand(b.rhs));
        work.push_back(&boxed_operand(b.lhs));
        break;
      }
      case AF::Kind::AssocOp: {
        const auto& a = *node.as_assoc();
        s.word(static_cast<std::uint64_t>(a.kind));
        // Without the count, Add[Add[x, y], z, w] and Add[Add[x, y, z], w] would write the same
        // words.
        s.word(a.operands.size());
        for (std::size_t i = a.operands.size(); i-- > 0;) work.push_back(&a.operands[i]);
        break;
      }
    }
  }
}

void hash_function(Hasher& h, const ArithmeticFunction& f) {
  // Adapts the hasher so that both overloads share one walk and one word order.
  model::HasherStream s(h);
  hash_function(s, f);
}

}  // namespace corvane::compiler
