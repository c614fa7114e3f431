// ArithmeticFunction: construction, the building operations with constant
// folding and flattening, and the explicit-stack copy and release.
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"

#include <algorithm>

#include "corvane_ast/number_arithmetic.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using AF = ArithmeticFunction;

// The associative kind of an operator, if it has one.
std::optional<AssocOpKind> assoc_kind_of(BinaryNumericOp op) {
  // An empty result is what sends assoc_op to the two-operand node, so an operator listed here is
  // flattened and one left out is not.
  switch (op) {
    case BinaryNumericOp::Add: return AssocOpKind::Add;
    case BinaryNumericOp::Mul: return AssocOpKind::Mul;
    case BinaryNumericOp::Min: return AssocOpKind::Min;
    case BinaryNumericOp::Max: return AssocOpKind::Max;
    default: return std::nullopt;
  }
}

// Expects an operator for which assoc_kind_of gave nothing; the four associative ones end in the
// throw.
NonAssocBinaryOp non_assoc_of(BinaryNumericOp op) {
  switch (op) {
    case BinaryNumericOp::Sub: return NonAssocBinaryOp::Sub;
    case BinaryNumericOp::Div: return NonAssocBinaryOp::Div;
    case BinaryNumericOp::Rem: return NonAssocBinaryOp::Rem;
    case BinaryNumericOp::Pow: return NonAssocBinaryOp::Pow;
    default: break;
  }
  throw InternalError("binary numeric operator without a non-associative node");
}

// Grows to hold `extra` more elements, at least doubling, so that appending
// one operand at a time to a long sum stays linear overall.
void make_room(std::vector<AF>& v, std::size_t extra) {
  // With size and capacity both 8, one more element reserves 16 and twenty more reserve 28.
  // Reserving just the needed size each time could reallocate on every append and make a long sum
  // quadratic.
  const std::size_t need = v.size() + extra;
  if (need <= v.capacity()) return;
  v.reserve(std::max(need, 2 * v.capacity()));
}

// Folds two constants whose operator cannot fail (sum, product).
Number fold(Number a, BinaryNumericOp op, Number b) {
  auto r = Number::apply_binary(a, op, b);
  if (!r.ok()) throw InternalError("constant folding of a sum or product failed");
  return r.value();
}

}  // namespace

const ArithmeticFunction& boxed_operand(const std::unique_ptr<ArithmeticFunction>& box) {
  if (!box) throw InternalError("arithmetic function with an empty operand box");
  return *box;
}

// Rebuilds the tree node that an entry stands for. The order of factors is part of the entry, so 2
// * x and x * 2 come back as different nodes.
ArithmeticFunction ArithmeticFunction::SumEntry::node() const {
  switch (shape_) {
    case Shape::Constant: return AF::constant(number());
    case Shape::Variable: return AF::dec_var(id_);
    case Shape::CoefficientFirst: return AF(Variant(ScaledVar{number(), id_, false}));
    case Shape::VariableFirst: return AF(Variant(ScaledVar{number(), id_, true}));
    case Shape::VariablePair: {
      std::vector<AF> operands;
      operands.reserve(2);
      operands.push_back(AF::dec_var(id_));
      operands.push_back(AF::dec_var(second_id()));
      return AF::assoc(AssocOpKind::Mul, std::move(operands));
    }
    case Shape::PairCoefficientFirst:
    case Shape::PairCoefficientMiddle:
    case Shape::PairCoefficientLast: {
      std::vector<AF> operands;
      operands.reserve(3);
      operands.push_back(AF::dec_var(id_));
      operands.push_back(AF::dec_var(second_id()));
      // The distance from PairCoefficientFirst is the coefficient's position, so the three pair
      // shapes must stay consecutive and in this order. For PairCoefficientMiddle it is 1, and the
      // number goes between the variables: x * 3 * y.
      const auto at = static_cast<std::ptrdiff_t>(static_cast<int>(shape_) - static_cast<int>(Shape::PairCoefficientFirst));
      operands.insert(operands.begin() + at, AF::constant(number()));
      return AF::assoc(AssocOpKind::Mul, std::move(operands));
    }
  }
  throw InternalError("sum entry of an unknown shape");
}

std::optional<ArithmeticFunction::SumEntry> ArithmeticFunction::sum_entry(const ArithmeticFunction& leaf) {
  // The literal cases are positions in the variant (0 a variable, 1 a number, 4 an associative
  // node), so reordering its alternatives means changing them here and in add_in_place.
  switch (leaf.v_.index()) {
    case 0: return SumEntry::variable(*leaf.as_dec_var());
    case 1: return SumEntry::constant(*leaf.as_constant());
    case kScaledIndex: return SumEntry::scaled(*leaf.as_scaled_var());
    case 4: {
      const auto& a = std::get<AssocOp>(leaf.v_);
      if (a.kind != AssocOpKind::Mul) return std::nullopt;
      if (a.operands.size() == 2) {
        const DecisionVarId* first = a.operands[0].as_dec_var();
        const DecisionVarId* second = a.operands[1].as_dec_var();
        if (first == nullptr || second == nullptr) return std::nullopt;
        return SumEntry::pair(*first, *second);
      }
      if (a.operands.size() != 3) return std::nullopt;
      // One number and two variables, the number anywhere.
      const Number* c = nullptr;
      std::size_t at = 0;
      const DecisionVarId* ids[2] = {nullptr, nullptr};
      std::size_t found = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        // A second number falls through to the variable test and fails it, and a third variable
        // finds both places taken. So 2 * 3 * x and x * y * z both stay ordinary nodes.
        if (const Number* n = a.operands[k].as_constant(); n != nullptr && c == nullptr) {
          c = n;
          at = k;
        } else if (const DecisionVarId* id = a.operands[k].as_dec_var(); id != nullptr && found < 2) {
          ids[found++] = id;
        } else {
          return std::nullopt;
        }
      }
      // An entry has limited room for the second variable's id. A product whose second id is above
      // the limit is no entry and is kept as a node.
      if (c == nullptr || found != 2 || ids[1]->value > SumEntry::kMaxScaledPairId) return std::nullopt;
      const auto shape = static_cast<SumEntry::Shape>(static_cast<int>(SumEntry::Shape::PairCoefficientFirst) +
                                                      static_cast<int>(at));
      // The number goes through a constant entry to get the same float flag and bits that number()
      // reads back.
      const SumEntry n = SumEntry::constant(*c);
      return SumEntry::scaled_pair(shape, n.number_is_float(), n.number_bits(), *ids[0], *ids[1]);
    }
    default: return std::nullopt;
  }
}

// Returns false with `sum` as it was on entry, so the caller can still splice `rhs` another way.
// `rhs` must not be the node that owns `sum`, because a vector cannot insert its own range into
// itself.
bool ArithmeticFunction::append_sum_operands(SumBuffer& sum, const ArithmeticFunction& rhs) {
  if (const auto* other = std::get_if<SumBuffer>(&rhs.v_)) {
    sum.entries.insert(sum.entries.end(), other->entries.begin(), other->entries.end());
    return true;
  }
  const auto* a = std::get_if<AssocOp>(&rhs.v_);
  if (a == nullptr || a->kind != AssocOpKind::Add) return false;
  // All or nothing: a sum with one operand that is no entry is spliced as
  // a node, after the buffer has become its own.
  const std::size_t mark = sum.entries.size();
  // For the operands x, y * 2 and x / y, the first two are appended, the third is no entry, and
  // the erase takes the buffer back to its old length.
  for (const AF& operand : a->operands) {
    const std::optional<SumEntry> e = sum_entry(operand);
    if (!e) {
      sum.entries.erase(sum.entries.begin() + static_cast<std::ptrdiff_t>(mark), sum.entries.end());
      return false;
    }
    sum.entries.push_back(*e);
  }
  return true;
}

// Swaps the compact buffer for the equal Add node even though the method is const: the value stays
// the same, but pointers into the entries are dead afterwards.
void ArithmeticFunction::materialize_sum_slow() const {
  auto* sum = std::get_if<SumBuffer>(&v_);
  if (sum == nullptr) return;
  std::vector<AF> operands;
  operands.reserve(sum->entries.size());
  for (const SumEntry& e : sum->entries) operands.push_back(e.node());
  // The operands are complete before this line because the emplace destroys the buffer that `sum`
  // points to.
  v_.emplace<AssocOp>(AssocOp{AssocOpKind::Add, std::move(operands)});
}

ArithmeticFunction::ArithmeticFunction(const ArithmeticFunction& other) : v_(DecisionVarId()) {
  // A leaf is copied as it is, without the work list.
  if (const auto* id = other.as_dec_var()) {
    v_.emplace<DecisionVarId>(*id);
    return;
  }
  if (const auto* n = other.as_constant()) {
    v_.emplace<Number>(*n);
    return;
  }
  if (const auto* s = other.as_scaled_var()) {
    v_.emplace<ScaledVar>(*s);
    return;
  }
  if (const auto* b = other.as_sum_buffer()) {
    v_.emplace<SumBuffer>(*b);
    return;
  }
  // Top-down: each node is copied shallowly with leaf placeholders for its
  // children, whose slots are then filled from the work list. Vector slots
  // are sized before their addresses are taken, so the pointers stay valid.
  std::vector<std::pair<const AF*, AF*>> work{{&other, this}};
  // The work list stands in for recursion, so a deeply nested function cannot exhaust the call
  // stack while it is copied.
  while (!work.empty()) {
    auto [src, dst] = work.back();
    work.pop_back();
    if (const auto* u = src->as_unary()) {
      if (!u->operand) throw InternalError("arithmetic function with an empty operand box");
      auto& d = dst->v_.emplace<Unary>(Unary{u->op, std::make_unique<AF>()});
      work.emplace_back(u->operand.get(), d.operand.get());
    } else if (const auto* b = src->as_non_assoc()) {
      if (!b->lhs || !b->rhs) throw InternalError("arithmetic function with an empty operand box");
      auto& d = dst->v_.emplace<NonAssocBinary>(NonAssocBinary{b->op, std::make_unique<AF>(), std::make_unique<AF>()});
      // The right side is queued first so that the left one is popped and filled first;
      // associative operands are queued backwards for the same reason.
      work.emplace_back(b->rhs.get(), d.rhs.get());
      work.emplace_back(b->lhs.get(), d.lhs.get());
    } else if (const auto* sum = src->as_sum_buffer()) {
      // Entries have no child nodes, so the whole buffer is copied at once and nothing is queued.
      dst->v_.emplace<SumBuffer>(*sum);
    } else if (const auto* a = src->as_assoc()) {
      auto& d = dst->v_.emplace<AssocOp>(AssocOp{a->kind, std::vector<AF>(a->operands.size())});
      for (std::size_t i = a->operands.size(); i-- > 0;) work.emplace_back(&a->operands[i], &d.operands[i]);
    } else if (const auto* id = src->as_dec_var()) {
      dst->v_.emplace<DecisionVarId>(*id);
    } else if (const auto* s = src->as_scaled_var()) {
      dst->v_.emplace<ScaledVar>(*s);
    } else {
      // The other alternatives have been tested above, so a number is what remains.
      dst->v_.emplace<Number>(*src->as_constant());
    }
  }
}

ArithmeticFunction& ArithmeticFunction::operator=(const ArithmeticFunction& other) {
  if (this == &other) return *this;
  // The copy is finished before the old tree is given up, so `other` may be a node inside this
  // tree, and a copy that throws leaves this object unchanged.
  AF copy(other);
  return *this = std::move(copy);
}

ArithmeticFunction& ArithmeticFunction::move_over_children(ArithmeticFunction&& other) noexcept {
  // `old` keeps the previous tree alive until the return, so `other` may lie inside it: moving a
  // box or a vector leaves the nodes it owns at their addresses.
  AF old(std::move(*this));
  take(other);
  return *this;
}

// Constructs the variant in raw storage, so the caller must have ended the previous value's life,
// or be constructing this object.
void ArithmeticFunction::take_node(ArithmeticFunction& other) noexcept {
  ::new (&v_) Variant(std::move(other.v_));
  // The source becomes a childless leaf, so it can still be assigned or destroyed and no longer
  // shares in the moved tree.
  other.v_.emplace<DecisionVarId>();
}

void ArithmeticFunction::release() noexcept {
  // After a full release the node is a variable leaf and the test below skips the variant's
  // destructor.
  if (has_children()) release_children(*this);
  // A sum buffer; or, when the work list could not grow, the node with the
  // children it still holds.
  if (!is_leaf(v_.index())) v_.~Variant();
}

void ArithmeticFunction::detach_children(std::vector<ArithmeticFunction>& out) {
  if (auto* u = std::get_if<Unary>(&v_)) {
    if (u->operand) out.push_back(std::move(*u->operand));
  } else if (auto* b = std::get_if<NonAssocBinary>(&v_)) {
    if (b->lhs) out.push_back(std::move(*b->lhs));
    if (b->rhs) out.push_back(std::move(*b->rhs));
  } else if (auto* a = std::get_if<AssocOp>(&v_)) {
    // An empty list takes over the operand vector as a whole, with no allocation and no element
    // moves.
    if (out.empty()) {
      out.swap(a->operands);
    } else {
      make_room(out, a->operands.size());
      for (auto& x : a->operands) out.push_back(std::move(x));
    }
  }
  // The boxes freed here hold only the leaves left behind by the moves, so dropping them does not
  // descend into the tree.
  v_.emplace<DecisionVarId>();
}

// The descendants are moved onto a work list one level at a time, so each
// dies childless. If the list cannot grow (memory exhausted), the node that
// could not be queued is released by its own destructor instead, which
// recurses only in that case.
void ArithmeticFunction::release_children(ArithmeticFunction& f) noexcept {
  std::vector<ArithmeticFunction> pending;
  try {
    f.detach_children(pending);
    while (!pending.empty()) {
      // The node is moved out before the pop because detach_children may grow or swap `pending`,
      // which would invalidate a reference into it. After the last pop the list is empty, so that
      // swap costs nothing.
      AF node = std::move(pending.back());
      pending.pop_back();
      if (node.has_children()) node.detach_children(pending);
    }
  } catch (...) {
    // Whatever is left in `pending` and `f` is released by the destructors.
  }
}

// Builds the node as given, even over a constant; folding is left to unary_op.
ArithmeticFunction ArithmeticFunction::unary(UnaryNumericOp op, ArithmeticFunction operand) {
  return AF(Variant(Unary{op, std::make_unique<AF>(std::move(operand))}));
}

ArithmeticFunction ArithmeticFunction::non_assoc(NonAssocBinaryOp op, ArithmeticFunction lhs, ArithmeticFunction rhs) {
  return AF(
      Variant(NonAssocBinary{op, std::make_unique<AF>(std::move(lhs)), std::make_unique<AF>(std::move(rhs))}));
}

// Neither folds nor flattens, so callers pass operands that are already spliced.
ArithmeticFunction ArithmeticFunction::assoc(AssocOpKind kind, std::vector<ArithmeticFunction> operands) {
  return AF(Variant(AssocOp{kind, std::move(operands)}));
}

ArithmeticFunction expanded_product(const ArithmeticFunction::ScaledVar& s) {
  std::vector<AF> operands;
  operands.reserve(2);
  if (s.variable_first) {
    operands.push_back(AF::dec_var(s.id));
    operands.push_back(AF::constant(s.coefficient));
  } else {
    operands.push_back(AF::constant(s.coefficient));
    operands.push_back(AF::dec_var(s.id));
  }
  return AF::assoc(AssocOpKind::Mul, std::move(operands));
}

// Does not fold two constants: add, mul, min, max and binary_op do that before they call this.
// What it adds is flattening, so that nested operators of one kind share a single operand list.
ArithmeticFunction ArithmeticFunction::assoc_op(BinaryNumericOp op, ArithmeticFunction lhs, ArithmeticFunction rhs) {
  auto kind = assoc_kind_of(op);
  if (!kind) return non_assoc(non_assoc_of(op), std::move(lhs), std::move(rhs));
  if (*kind == AssocOpKind::Mul) {
    // A constant times a variable is the compact product; a compact product
    // met by another product is spliced as the node it stands for.
    const Number* c = lhs.as_constant();
    const DecisionVarId* x = rhs.as_dec_var();
    if (c == nullptr || x == nullptr) {
      c = rhs.as_constant();
      x = lhs.as_dec_var();
    }
    // Both pointers look into the arguments, so the node is built before anything is moved. Under
    // reference evaluation the compact form is skipped and a plain product node results.
    if (c != nullptr && x != nullptr && !reference_evaluation())
      return AF(Variant(ScaledVar{*c, *x, lhs.as_dec_var() != nullptr}));
    // For (2 * x) * y the left side becomes the node {2, x}, and y is appended below to give {2,
    // x, y}. Left compact, it would be nested as one operand, and sum_entry would not recognise
    // the result as a scaled pair.
    if (const ScaledVar* s = lhs.as_scaled_var()) lhs = expanded_product(*s);
    if (const ScaledVar* s = rhs.as_scaled_var()) rhs = expanded_product(*s);
  }
  if (*kind == AssocOpKind::Add) {
    // A sum buffer on the left takes a leaf as its next entry; a sum meeting
    // anything else is spliced as the node it stands for.
    if (auto* sum = std::get_if<SumBuffer>(&lhs.v_)) {
      if (auto e = sum_entry(rhs)) {
        sum->entries.push_back(*e);
        return lhs;
      }
      if (append_sum_operands(*sum, rhs)) return lhs;
    }
    // The splice below looks only for associative nodes, so a buffer left on either side would end
    // up as one nested operand: x + (y + z) must become {x, y, z}.
    lhs.materialize_sum();
    rhs.materialize_sum();
  }
  auto* l = std::get_if<AssocOp>(&lhs.v_);
  auto* r = std::get_if<AssocOp>(&rhs.v_);
  // Only a node of the same kind is opened up; in min(a, max(b, c)) the maximum stays a single
  // operand.
  if (l && l->kind != *kind) l = nullptr;
  if (r && r->kind != *kind) r = nullptr;
  const std::size_t extra = r ? r->operands.size() : 1;
  std::vector<AF> operands;
  if (l) {
    operands = std::move(l->operands);  // reused, not copied
    make_room(operands, extra);
  } else {
    operands.reserve(1 + extra);
    operands.push_back(std::move(lhs));
  }
  if (r) {
    for (auto& x : r->operands) operands.push_back(std::move(x));
  } else {
    operands.push_back(std::move(rhs));
  }
  return assoc(*kind, std::move(operands));
}

Result<ArithmeticFunction, typing::ConversionError> ArithmeticFunction::binary_op(BinaryNumericOp op,
                                                                                  ArithmeticFunction lhs,
                                                                                  ArithmeticFunction rhs) {
  const Number* a = lhs.as_constant();
  const Number* b = rhs.as_constant();
  // Only two constants are computed here, so a remainder by zero fails at once just when both
  // sides are numbers; x % 0 becomes a node without an error.
  if (!a || !b) return assoc_op(op, std::move(lhs), std::move(rhs));
  auto folded = Number::apply_binary(*a, op, *b);
  if (!folded.ok()) return err(typing::from_remainder_by_zero(folded.error()));
  return constant(folded.value());
}

ArithmeticFunction ArithmeticFunction::unary_op(ArithmeticFunction operand, UnaryNumericOp op) {
  // A constant operand is computed at once, so a unary node made here has an operand that is not a
  // bare number.
  if (const Number* n = operand.as_constant()) return constant(Number::apply_unary(*n, op));
  return unary(op, std::move(operand));
}

ArithmeticFunction ArithmeticFunction::add(ArithmeticFunction lhs, ArithmeticFunction rhs) {
  const Number* a = lhs.as_constant();
  const Number* b = rhs.as_constant();
  // Folding looks at the two arguments only, never inside a sum: x + 1 + 2 is kept as {x, 1, 2},
  // not x + 3.
  if (a && b) return constant(fold(*a, BinaryNumericOp::Add, *b));
  return assoc_op(BinaryNumericOp::Add, std::move(lhs), std::move(rhs));
}

void ArithmeticFunction::add_in_place(ArithmeticFunction rhs) {
  if (auto* sum = std::get_if<SumBuffer>(&v_)) {
    if (auto e = sum_entry(rhs)) {
      sum->entries.push_back(*e);
      return;
    }
    if (append_sum_operands(*sum, rhs)) return;
    // `sum` is dangling from here on; the code below looks the node up again as an associative
    // one.
    materialize_sum();
  } else if (v_.index() <= 1 || v_.index() == kScaledIndex) {
    // Two leaves start a sum buffer, unless both are constants (which fold).
    auto l = sum_entry(*this);
    auto r = sum_entry(rhs);
    // Two constants, such as 2 and 3, pass both buffer attempts and reach add below, which folds
    // them to 5.
    if (r && (v_.index() != 1 || rhs.v_.index() != 1) && !reference_evaluation()) {
      SumBuffer sum;
      sum.entries.reserve(2);
      sum.entries.push_back(*l);
      sum.entries.push_back(*r);
      v_.emplace<SumBuffer>(std::move(sum));
      return;
    }
    // A sum of entries on the right follows the leaf, as add's node splices it.
    if (!r && !reference_evaluation()) {
      SumBuffer sum;
      sum.entries.push_back(*l);
      // The entries are gathered in a local buffer, so when the right side does not fit, this
      // object is still the leaf it was.
      if (append_sum_operands(sum, rhs)) {
        v_.emplace<SumBuffer>(std::move(sum));
        return;
      }
    }
  }
  rhs.materialize_sum();
  auto* l = std::get_if<AssocOp>(&v_);
  // This covers a first operand that is not yet a sum, such as a product or a quotient; add builds
  // the Add node that later calls extend in place.
  if (l == nullptr || l->kind != AssocOpKind::Add) {
    *this = add(std::move(*this), std::move(rhs));
    return;
  }
  // As assoc_op: a sum on the right is spliced, anything else appended.
  auto* r = std::get_if<AssocOp>(&rhs.v_);
  if (r != nullptr && r->kind == AssocOpKind::Add) {
    // Only the operand vector grows here, not the variant, so `l` stays valid through the loop.
    make_room(l->operands, r->operands.size());
    for (auto& x : r->operands) l->operands.push_back(std::move(x));
    return;
  }
  make_room(l->operands, 1);
  l->operands.push_back(std::move(rhs));
}

// Returns false and changes nothing when `rhs` has no entry form; the caller then has to add it
// another way.
bool ArithmeticFunction::add_leaf_in_place(const ArithmeticFunction& rhs) {
  const std::optional<SumEntry> e = sum_entry(rhs);
  if (!e) return false;
  if (auto* sum = std::get_if<SumBuffer>(&v_)) {
    sum->entries.push_back(*e);
  } else {
    // Only this path copies `rhs` as a node; with a buffer in place the entry alone is appended.
    add_in_place(AF(rhs));
  }
  return true;
}

// `count` is the total capacity wanted, not the number of further operands. False means that the
// node has no operand list to grow, as with a leaf or a two-operand node; any associative kind is
// accepted, not just sums.
bool ArithmeticFunction::reserve_operands(std::size_t count) {
  if (auto* sum = std::get_if<SumBuffer>(&v_)) {
    sum->entries.reserve(count);
    return true;
  }
  auto* a = std::get_if<AssocOp>(&v_);
  if (a == nullptr) return false;
  a->operands.reserve(count);
  return true;
}

ArithmeticFunction ArithmeticFunction::mul(ArithmeticFunction lhs, ArithmeticFunction rhs) {
  const Number* a = lhs.as_constant();
  const Number* b = rhs.as_constant();
  // Only a pair of numbers is simplified: 0 * x is not reduced to 0 but stays a product with
  // coefficient 0.
  if (a && b) return constant(fold(*a, BinaryNumericOp::Mul, *b));
  return assoc_op(BinaryNumericOp::Mul, std::move(lhs), std::move(rhs));
}

ArithmeticFunction ArithmeticFunction::max(ArithmeticFunction lhs, ArithmeticFunction rhs) {
  const Number* a = lhs.as_constant();
  const Number* b = rhs.as_constant();
  if (a && b) return constant(Number::max(*a, *b));
  // Nested maxima share one node: max(max(x, 1), y) becomes {x, 1, y}.
  return assoc_op(BinaryNumericOp::Max, std::move(lhs), std::move(rhs));
}

ArithmeticFunction ArithmeticFunction::min(ArithmeticFunction lhs, ArithmeticFunction rhs) {
  const Number* a = lhs.as_constant();
  const Number* b = rhs.as_constant();
  // Number::min gives a number directly, with no result to test, unlike the operators that go
  // through apply_binary.
  if (a && b) return constant(Number::min(*a, *b));
  return assoc_op(BinaryNumericOp::Min, std::move(lhs), std::move(rhs));
}

}  // namespace corvane::compiler
