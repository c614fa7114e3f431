// RowFunction: a constraint row's function while it is made from the row's
// sides, small enough to stay on the stack until it is written where the
// row's record keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "zelqa/function.h"

namespace corvane::compiler {

// A side of a constraint row known without its tree: a number, one
// decision variable, or the sum or difference of two, standing for the
// constant, the variable, or the Add node [first, second] or the Sub node
// (first, second) the evaluator makes of such a side.
struct RowSide {
  enum class Kind : std::uint8_t { Number, Variable, Pair };
  Kind kind = Kind::Number;
  Number number{std::int64_t{0}};
  DecisionVarId first{};
  DecisionVarId second{};
  // +1 for a sum, -1 for a difference.
  double second_sign = 1.0;
};

// Zero, a Constant or a Linear map of at most four terms (two variables a
// side, or one side's two and the other's constant), changed by the steps
// the instance functions take on the same operands (add_term, neg_in_place,
// add), so that it ends with the kind, terms and order they would leave,
// and becomes one function with one block of terms. Sides of a row cannot
// go past four terms, and their unit coefficients and one finite constant
// cannot overflow.
class RowFunction {
 public:
  enum class Kind : std::uint8_t { Zero, Constant, Linear };

  // The side converted as the general steps would: a number through
  // number_into_zelqa_function (its failure returned), a variable or two
  // as the conversion walk's map of them.
  std::optional<typing::ConversionError> set_side(const RowSide& side);

  void negate() {
    constant_ = -constant_;
    for (std::uint8_t k = 0; k < size_; ++k) terms_[k].second = -terms_[k].second;
  }

  // `rhs` added as Function's add does it: a constant by add_constant, a
  // map into this one or this one into it (the smaller into the larger,
  // ties into the left). The one of the two that then holds the sum, or
  // null where it overflows.
  const RowFunction* add(RowFunction& rhs);

  // The instance function of these terms, written over `out` where it
  // lies, which spares a row's record the moves of a returned one. The
  // kind decides, so an empty map stays an empty Linear function as the
  // general steps leave x - x.
  void write_into(zelqa::Function& out) const;

 private:
  bool add_constant(double c);
  bool merge(const RowFunction& source);
  // zelqa::add_term on a map searched in order: a present key takes the
  // sum, removed when it is exactly 0 (the last term moving into its
  // place), an absent one is appended.
  bool add_term(zelqa::LinearTermKey key, double c);
  void push(zelqa::LinearTermKey key, double c);

  Kind kind_ = Kind::Zero;
  double constant_ = 0.0;
  struct Term {
    zelqa::LinearTermKey first = zelqa::LinearTermKey::constant();
    double second = 0.0;
  };
  std::array<Term, 4> terms_{};
  std::uint8_t size_ = 0;
};

}  // namespace corvane::compiler
