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

#include <cstdint>
#include <memory>
#include <optional>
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
  // Declaration order: DecVar, Constant, Unary, NonAssocBinary, AssocOp,
  // then the compact product, which the kinds count as an AssocOp.
  using Variant = std::variant<DecisionVarId, Number, Unary, NonAssocBinary, AssocOp, ScaledVar>;
  enum class Kind : std::uint8_t { DecVar, Constant, Unary, NonAssocBinary, AssocOp };

  ArithmeticFunction() : v_(DecisionVarId()) {}
  ArithmeticFunction(const ArithmeticFunction& other);
  // Moves and the release of a leaf stay inline: sums move one operand per
  // element. A moved-from node is left a leaf, so that nothing ever meets an
  // empty box.
  ArithmeticFunction(ArithmeticFunction&& other) noexcept : v_(std::move(other.v_)) {
    other.v_.emplace<DecisionVarId>();
  }
  ArithmeticFunction& operator=(const ArithmeticFunction& other);
  ArithmeticFunction& operator=(ArithmeticFunction&& other) noexcept {
    if (this == &other) return *this;
    // `other` may live inside this tree: a node with children keeps the old
    // tree alive until the move is done.
    if (has_children()) return move_over_children(std::move(other));
    v_ = std::move(other.v_);
    other.v_.emplace<DecisionVarId>();
    return *this;
  }
  ~ArithmeticFunction() {
    if (has_children()) release_children(*this);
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

  Kind kind() const { return v_.index() == kScaledIndex ? Kind::AssocOp : static_cast<Kind>(v_.index()); }
  const Variant& variant() const { return v_; }
  const DecisionVarId* as_dec_var() const { return std::get_if<DecisionVarId>(&v_); }
  const Number* as_constant() const { return std::get_if<Number>(&v_); }
  const Unary* as_unary() const { return std::get_if<Unary>(&v_); }
  const NonAssocBinary* as_non_assoc() const { return std::get_if<NonAssocBinary>(&v_); }
  // Null for a ScaledVar, whose kind is AssocOp too; see as_scaled_var.
  const AssocOp* as_assoc() const { return std::get_if<AssocOp>(&v_); }
  const ScaledVar* as_scaled_var() const { return std::get_if<ScaledVar>(&v_); }

  // `*this = add(std::move(*this), std::move(rhs))`, appending to a sum's
  // operand list where it lies instead of moving it into a new node.
  void add_in_place(ArithmeticFunction rhs);
  // Makes room for `count` operands in this associative node's list;
  // false (and nothing done) for any other node.
  bool reserve_operands(std::size_t count);

  // Structural equality: numbers compare by value across integer and float,
  // NaN equals NaN and -0.0 equals +0.0; hashing agrees with it.
  friend bool operator==(const ArithmeticFunction& a, const ArithmeticFunction& b);

 private:
  static constexpr std::size_t kScaledIndex = 5;
  explicit ArithmeticFunction(Variant v) : v_(std::move(v)) {}
  bool has_children() const { return v_.index() >= 2 && v_.index() != kScaledIndex; }
  ArithmeticFunction& move_over_children(ArithmeticFunction&& other) noexcept;
  // Moves every child out into `out` and leaves this node childless.
  void detach_children(std::vector<ArithmeticFunction>& out);
  static void release_children(ArithmeticFunction& f) noexcept;

  Variant v_;
};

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
