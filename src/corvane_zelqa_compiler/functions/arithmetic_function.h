// ArithmeticFunction: a function of decision variables as evaluation builds
// it, before conversion into an instance function. A tree of decision
// variables, constants, unary functions, non-associative binary nodes and
// flattened associative nodes; two constants are folded at once.
//
// The tree owns its children and copies whole. `e = e + x[i]` in a loop
// appends to one flat Add node, while `e = e - x[i]` builds a left-deep Sub
// chain a million levels deep; so copying, equality, hashing, printing,
// conversion and release all walk with explicit stacks, never recursing.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/number.h"
#include "corvane_ast/operators.h"
#include "corvane_model/value_hash.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "support/result.h"

namespace corvane::compiler {

using ast::BinaryNumericOp;
using ast::Number;
using ast::UnaryNumericOp;

enum class NonAssocBinaryOp : std::uint8_t { Sub, Div, Rem, Pow };
enum class AssocOpKind : std::uint8_t { Add, Mul, Min, Max };

class ArithmeticFunction {
 public:
  struct Unary {
    UnaryNumericOp op;
    std::unique_ptr<ArithmeticFunction> operand;
  };
  struct NonAssocBinary {
    NonAssocBinaryOp op;
    std::unique_ptr<ArithmeticFunction> lhs;
    std::unique_ptr<ArithmeticFunction> rhs;
  };
  struct AssocOp {
    AssocOpKind kind;
    std::vector<ArithmeticFunction> operands;
  };
  // The product of a constant and a variable, AssocOp(Mul, [c, x]) or
  // AssocOp(Mul, [x, c]) as the operands came, held as a leaf without an
  // operand list: a sum of a million scaled variables builds one per
  // element. It is that product node to every reader: its kind is AssocOp,
  // and equality, hashing, the debug form and conversion read it as the
  // node `expanded_product` makes.
  struct ScaledVar {
    Number coefficient;
    DecisionVarId id;
    bool variable_first;
  };
  // One operand of a SumBuffer: a constant, a variable, a compact product
  // in the order its operands came, the product of two variables
  // AssocOp(Mul, [x, y]), or a number and two variables AssocOp(Mul, [c, x,
  // y]), [x, c, y] or [x, y, c]. 24 bytes where a boxed operand takes 40
  // (and a product of two variables 88 more, of three 120).
  class SumEntry {
   public:
    // The three-operand products by where their number stands.
    enum class Shape : std::uint8_t {
      Constant,
      Variable,
      CoefficientFirst,
      VariableFirst,
      VariablePair,
      PairCoefficientFirst,
      PairCoefficientMiddle,
      PairCoefficientLast,
    };
    static SumEntry constant(const Number& n) { return SumEntry(Shape::Constant, n, DecisionVarId()); }
    static SumEntry variable(DecisionVarId id) { return SumEntry(Shape::Variable, Number(std::int64_t{0}), id); }
    static SumEntry scaled(const ScaledVar& s) {
      return SumEntry(s.variable_first ? Shape::VariableFirst : Shape::CoefficientFirst, s.coefficient, s.id);
    }
    // A constant or a compact product from its number's bits (an int64_t or
    // a double, by `is_float`), as a kernel that keeps numbers so holds them.
    static SumEntry from_bits(Shape shape, bool is_float, std::uint64_t bits, DecisionVarId id) {
      SumEntry e(shape, Number(std::int64_t{0}), id);
      e.bits_ = bits;
      e.is_float_ = is_float;
      return e;
    }
    static SumEntry pair(DecisionVarId first, DecisionVarId second) {
      SumEntry e(Shape::VariablePair, Number(std::int64_t{0}), first);
      e.bits_ = second.value;
      return e;
    }
    // The second id of a three-operand product is kept in the 48 bits the
    // entry's padding offers; a larger one has no such entry.
    static constexpr std::uint64_t kMaxScaledPairId = (std::uint64_t{1} << 48) - 1;
    // A three-operand product, its number given as from_bits takes it;
    // `shape` is one of the Pair* shapes and second.value at most
    // kMaxScaledPairId.
    static SumEntry scaled_pair(Shape shape, bool is_float, std::uint64_t bits, DecisionVarId first,
                                DecisionVarId second) {
      SumEntry e = from_bits(shape, is_float, bits, first);
      e.second_high_ = static_cast<std::uint16_t>(second.value >> 32);
      e.second_low_ = static_cast<std::uint32_t>(second.value);
      return e;
    }
    Shape shape() const { return shape_; }
    // Whether it is a product of a number and two variables.
    bool is_scaled_pair() const { return shape_ >= Shape::PairCoefficientFirst; }
    // The variable; of a pair, the first one.
    DecisionVarId id() const { return id_; }
    // The second variable of a pair, with or without a number.
    DecisionVarId second_id() const {
      if (is_scaled_pair()) return DecisionVarId((std::uint64_t{second_high_} << 32) | second_low_);
      return DecisionVarId(bits_);
    }
    // The constant, or the coefficient of a compact product.
    Number number() const {
      if (is_float_) return Number(std::bit_cast<double>(bits_));
      return Number(std::bit_cast<std::int64_t>(bits_));
    }
    // number() without the Number: whether it is a double, and its bits.
    bool number_is_float() const { return is_float_; }
    std::uint64_t number_bits() const { return bits_; }
    // The leaf node this entry stands for.
    ArithmeticFunction node() const;

   private:
    // Inline: a sum's fold makes one per element.
    SumEntry(Shape shape, const Number& n, DecisionVarId id)
        : bits_(n.is_integer() ? std::bit_cast<std::uint64_t>(std::get<std::int64_t>(n.value()))
                               : std::bit_cast<std::uint64_t>(std::get<double>(n.value()))),
          id_(id),
          shape_(shape),
          is_float_(!n.is_integer()) {}
    std::uint64_t bits_;
    DecisionVarId id_;
    Shape shape_;
    bool is_float_;
    std::uint16_t second_high_ = 0;
    std::uint32_t second_low_ = 0;
  };
  // The accumulation buffer of a sum: AssocOp(Add, operands) whose operands
  // (at least two) are all leaves, held as flat entries instead of boxed
  // nodes. A sum fold appends one entry per element. Its kind is AssocOp;
  // conversion reads the entries straight (into_zelqa_function), and any
  // other reader, through as_assoc() or variant(), first turns it into the
  // node it stands for, in place, so that equality, hashing, printing and
  // later operators meet only that node. The reference evaluation never
  // makes one.
  struct SumBuffer {
    std::vector<SumEntry> entries;
  };
  // Declaration order: DecVar, Constant, Unary, NonAssocBinary, AssocOp,
  // then the compact product and the sum buffer, which the kinds count as
  // AssocOp.
  using Variant = std::variant<DecisionVarId, Number, Unary, NonAssocBinary, AssocOp, ScaledVar, SumBuffer>;
  enum class Kind : std::uint8_t { DecVar, Constant, Unary, NonAssocBinary, AssocOp };

  ArithmeticFunction() : v_(DecisionVarId()) {}
  ArithmeticFunction(const ArithmeticFunction& other);
  // Moves and the release of a leaf stay inline and leave the variant's
  // own operations, which dispatch through a table of out-of-line
  // functions, to the other nodes: sums move one operand per element. A
  // moved-from node is left a leaf, so that nothing ever meets an empty box.
  ArithmeticFunction(ArithmeticFunction&& other) noexcept { take(other); }
  ArithmeticFunction& operator=(const ArithmeticFunction& other);
  ArithmeticFunction& operator=(ArithmeticFunction&& other) noexcept {
    if (this == &other) return *this;
    // `other` may live inside this tree: a node with children keeps the old
    // tree alive until the move is done, and a sum buffer is released the
    // same way. A leaf holds nothing to release.
    if (!is_leaf(v_.index())) return move_over_children(std::move(other));
    take(other);
    return *this;
  }
  ~ArithmeticFunction() {
    if (!is_leaf(v_.index())) release();
  }

  static ArithmeticFunction dec_var(DecisionVarId id) { return ArithmeticFunction(Variant(id)); }
  static ArithmeticFunction constant(Number n) { return ArithmeticFunction(Variant(n)); }
  static ArithmeticFunction unary(UnaryNumericOp op, ArithmeticFunction operand);
  static ArithmeticFunction non_assoc(NonAssocBinaryOp op, ArithmeticFunction lhs, ArithmeticFunction rhs);
  // An associative node over the operands as given (no flattening); an
  // invariant breach to build with fewer than two, which only tests do.
  static ArithmeticFunction assoc(AssocOpKind kind, std::vector<ArithmeticFunction> operands);

  // The building operations; each consumes its operands.
  // The node of the operator, same-kind associative operands spliced in.
  static ArithmeticFunction assoc_op(BinaryNumericOp op, ArithmeticFunction lhs, ArithmeticFunction rhs);
  // Two constants fold through Number::apply_binary, whose integer
  // remainder by zero fails with DivideByZero; anything else is assoc_op.
  static Result<ArithmeticFunction, typing::ConversionError> binary_op(BinaryNumericOp op, ArithmeticFunction lhs,
                                                                       ArithmeticFunction rhs);
  // A constant folds through Number::apply_unary; anything else is a Unary node.
  static ArithmeticFunction unary_op(ArithmeticFunction operand, UnaryNumericOp op);
  static ArithmeticFunction add(ArithmeticFunction lhs, ArithmeticFunction rhs);
  static ArithmeticFunction mul(ArithmeticFunction lhs, ArithmeticFunction rhs);
  static ArithmeticFunction max(ArithmeticFunction lhs, ArithmeticFunction rhs);
  static ArithmeticFunction min(ArithmeticFunction lhs, ArithmeticFunction rhs);

  Kind kind() const { return v_.index() >= kScaledIndex ? Kind::AssocOp : static_cast<Kind>(v_.index()); }
  const Variant& variant() const {
    materialize_sum();
    return v_;
  }
  const DecisionVarId* as_dec_var() const { return std::get_if<DecisionVarId>(&v_); }
  const Number* as_constant() const { return std::get_if<Number>(&v_); }
  const Unary* as_unary() const { return std::get_if<Unary>(&v_); }
  const NonAssocBinary* as_non_assoc() const { return std::get_if<NonAssocBinary>(&v_); }
  // Null for a ScaledVar, whose kind is AssocOp too; see as_scaled_var.
  const AssocOp* as_assoc() const {
    materialize_sum();
    return std::get_if<AssocOp>(&v_);
  }
  const ScaledVar* as_scaled_var() const { return std::get_if<ScaledVar>(&v_); }
  // The sum buffer, read without turning it into its node (conversion).
  const SumBuffer* as_sum_buffer() const { return std::get_if<SumBuffer>(&v_); }

  // `*this = add(std::move(*this), std::move(rhs))`, appending to a sum's
  // operand list where it lies instead of moving it into a new node. A sum
  // of leaves grows as a sum buffer.
  void add_in_place(ArithmeticFunction rhs);
  // add_in_place of a copy of `rhs` when it is a leaf (a constant, a
  // variable, a compact product) or a product of two variables, an operand
  // a sum buffer holds as an entry, without making the copy when a sum
  // buffer takes it as an entry; false, and nothing done, for any other node.
  bool add_leaf_in_place(const ArithmeticFunction& rhs);
  // Appends `entry` when this is a sum buffer; false, and nothing done,
  // for any other node. For an entry of a leaf, the same as
  // add_leaf_in_place(entry.node()) on a sum buffer.
  bool append_sum_entry(const SumEntry& entry) {
    auto* sum = std::get_if<SumBuffer>(&v_);
    if (sum == nullptr) return false;
    sum->entries.push_back(entry);
    return true;
  }
  // The entries of this sum buffer, to append to in bulk (each append as
  // append_sum_entry); null for any other node.
  std::vector<SumEntry>* sum_entries() {
    auto* sum = std::get_if<SumBuffer>(&v_);
    return sum == nullptr ? nullptr : &sum->entries;
  }
  // Makes room for `count` operands in this associative node's list;
  // false (and nothing done) for any other node.
  bool reserve_operands(std::size_t count);

  // Structural equality: numbers compare by value across integer and float,
  // NaN equals NaN and -0.0 equals +0.0; hashing agrees with it.
  friend bool operator==(const ArithmeticFunction& a, const ArithmeticFunction& b);

 private:
  static constexpr std::size_t kScaledIndex = 5;
  static constexpr std::size_t kSumIndex = 6;
  static constexpr std::size_t kLeafIndices = (1u << 0) | (1u << 1) | (1u << kScaledIndex);
  static_assert(std::variant_size_v<Variant> == kSumIndex + 1);
  explicit ArithmeticFunction(Variant v) : v_(std::move(v)) {}
  bool has_children() const { return v_.index() >= 2 && v_.index() < kScaledIndex; }
  // A variable, a constant or a compact product: trivially copied and
  // released.
  static constexpr bool is_leaf(std::size_t index) {
    return index <= kSumIndex && ((kLeafIndices >> index) & 1) != 0;
  }
  // Constructs v_, whose storage holds nothing or a leaf, from other's and
  // leaves `other` a leaf.
  void take(ArithmeticFunction& other) noexcept {
    Variant& src = other.v_;
    switch (src.index()) {
      case 0:
        ::new (&v_) Variant(std::in_place_index<0>, *std::get_if<0>(&src));
        break;
      case 1:
        ::new (&v_) Variant(std::in_place_index<1>, *std::get_if<1>(&src));
        break;
      case kScaledIndex:
        ::new (&v_) Variant(std::in_place_index<kScaledIndex>, *std::get_if<kScaledIndex>(&src));
        break;
      default:
        take_node(other);
        return;
    }
    ::new (&src) Variant(std::in_place_index<0>);
  }
  void take_node(ArithmeticFunction& other) noexcept;
  // The destructor of a node that is not a leaf.
  void release() noexcept;
  // Turns a sum buffer into the AssocOp(Add) node it stands for; nothing
  // for any other node. Evaluation is single-threaded, so a reader's first
  // look may change the representation under a const view.
  void materialize_sum() const {
    if (v_.index() == kSumIndex) materialize_sum_slow();
  }
  void materialize_sum_slow() const;
  // The entry a leaf is as an operand of a sum buffer, if it is one.
  static std::optional<SumEntry> sum_entry(const ArithmeticFunction& leaf);
  // Appends the operands of `rhs`, a sum buffer or a sum node whose
  // operands are all entries, as the node's splice of a sum on the right
  // would; false, and `sum` unchanged, for anything else.
  static bool append_sum_operands(SumBuffer& sum, const ArithmeticFunction& rhs);
  ArithmeticFunction& move_over_children(ArithmeticFunction&& other) noexcept;
  // Moves every child out into `out` and leaves this node childless.
  void detach_children(std::vector<ArithmeticFunction>& out);
  static void release_children(ArithmeticFunction& f) noexcept;

  // Mutable for materialize_sum only. Held in a union so that the inline
  // moves and release above run instead of the variant's own.
  union {
    mutable Variant v_;
  };
};
static_assert(sizeof(ArithmeticFunction::SumEntry) == 24);
static_assert(std::is_trivially_copyable_v<DecisionVarId> && std::is_trivially_copyable_v<Number> &&
              std::is_trivially_copyable_v<ArithmeticFunction::ScaledVar>);

// The node an operand box holds; an empty box, which no operation leaves
// behind, is an internal error.
const ArithmeticFunction& boxed_operand(const std::unique_ptr<ArithmeticFunction>& box);

// The product node a ScaledVar stands for.
ArithmeticFunction expanded_product(const ArithmeticFunction::ScaledVar& s);

// The variant's position in the tree's declaration order, then its fields
// in order; children in preorder. A number writes its value-hash word.
void hash_function(model::HashStream& s, const ArithmeticFunction& f);
void hash_function(Hasher& h, const ArithmeticFunction& f);

// AssocOp(Add, [DecVar(DecisionVarId(3)), Constant(Integer(2))]), in the
// one-line or the alternate layout of the debug forms.
void write_debug(ast::DebugOut& o, const ArithmeticFunction& f);
void write_debug(ast::DebugOut& o, NonAssocBinaryOp op);
void write_debug(ast::DebugOut& o, AssocOpKind kind);

}  // namespace corvane::compiler
