// LinearTermKernel: the element of a sum whose lambda body is a product of
// numbers and at most one decision-variable element (`v[i] * x[i]`,
// `x[i] * c`, `c * x[i]`, `x[i]`, `(c * v[i]) * x[i]`), computed straight
// from the arrays it reads: no evaluated value, evaluator or function tree
// per element beyond the leaf itself.
//
// It reproduces the steps the body's general evaluation takes on the same
// element (the subscripts read, the element function called once per
// array, two numbers folded by the same Number arithmetic, a number and a
// variable made into the same compact product in the same operand order),
// and it gives up on anything it could not take exactly: a subscript that
// is not a non-negative integer, an index out of range, an element that is
// neither a number nor a variable or a constant function, a product the
// general path would not make a leaf of. The caller then evaluates that
// element the general way, so values, failures and frames are the general
// path's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_ast/number.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

class LinearTermKernel {
 public:
  // The steps, post-order: each leaves one operand above those of the
  // steps before it.
  enum class Op : std::uint8_t {
    Value,     // push values_[a]
    Argument,  // push the element the lambda is applied to
    Element,   // pop b subscripts, push the element they name of arrays_[a]
    Multiply,  // pop rhs, then lhs, push lhs * rhs
  };
  struct Step {
    Op op;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
  };

  // Operands are pushed in the order the steps make them; an array is kept
  // by address and must outlive the kernel (the lambda value owns both).
  // A number, or a variable (a function that is one decision variable);
  // false, and nothing pushed, for any other value.
  bool push_value(const EvalValue& v);
  void push_argument();
  void push_element(const TensorValue& array, std::uint32_t subscripts);
  void push_multiply();
  // Whether the steps leave exactly one operand, none of them starved.
  bool complete() const;

  // The sum entry of the leaf the body evaluates to at `argument` (a
  // number, a variable or a compact product), absent whenever the general
  // path could give anything else (or fail) there.
  std::optional<ArithmeticFunction::SumEntry> term(const EvalValue& argument) const;

  // The most subscripts one element read takes.
  static constexpr std::uint32_t kMaxSubscripts = 8;

 private:
  // An operand: a number, a variable, or a number times a variable in the
  // order the two came.
  struct Operand {
    enum class Kind : std::uint8_t { Number, Variable, Scaled };
    Kind kind;
    bool variable_first;
    DecisionVarId id;
    Number number;
  };
  static Operand number(const Number& n) { return Operand{Operand::Kind::Number, false, DecisionVarId(), n}; }
  static std::optional<Operand> operand_of(const EvalValue& v);
  void grow(std::uint32_t popped);

  std::vector<Step> steps_;
  std::vector<Operand> values_;
  std::vector<const TensorValue*> arrays_;
  // The most operands held at once, and the height after the last step.
  std::uint32_t depth_ = 0;
  std::uint32_t height_ = 0;
  bool starved_ = false;
};

}  // namespace corvane::compiler
