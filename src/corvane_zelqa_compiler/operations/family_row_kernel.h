// FamilyRowKernel: the row of a constraint family whose body compares two
// small sides (`x[i, j] - y[i, j] >= i`, `x[i, j] + y[i, j] >= 0`,
// `x[i] <= c[i]`), read straight from the items of the domain's element
// and the arrays the body names: no evaluated value, comparison node or
// function tree per row.
//
// A side is a number, one decision variable, or the sum or difference of
// two: exactly the sides whose conversion normalized_row makes
// without a tree. The kernel follows the steps the body's general
// evaluation takes on the same element (each subscript a natural number
// below its axis length, one call of the array's element function, two
// numbers folded by the same Number arithmetic, two variables joined in
// their operand order), and it gives up on anything else: a subscript that
// is not a non-negative integer in range, an element that is neither a
// number nor a variable, a side the general path would make another tree
// of, two number sides. The caller then evaluates that row the general
// way, so records, failures and frames are the general path's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/number.h"
#include "corvane_zelqa_compiler/functions/normalize_comparison.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

class FamilyRowKernel {
 public:
  // Steps are pushed post-order, each leaving one operand above those of
  // the steps before it; arrays are kept by address and must outlive the
  // kernel (the lambda value owns both).
  // A number or a variable; false, and nothing pushed, for any other value.
  bool push_value(const EvalValue& v);
  // Item k of the element (the lambda's variable k).
  void push_item(std::uint32_t k);
  // Pops `subscripts` operands, pushes the element they name.
  void push_element(const TensorValue& array, std::uint32_t subscripts);
  // Add, Sub or Mul of the two operands on top (rhs above lhs); false for
  // any other operator.
  bool push_binary(ast::BinaryNumericOp op);
  // The comparison of the two operands on top; it must be the last step.
  void push_compare();
  // Whether the steps end in one comparison, none of them starved.
  bool complete() const;
  // Elements of fewer items are not bound by the pattern the way the steps
  // read them: the kernel leaves them to the general path.
  void require_items(std::size_t n) { least_items_ = n; }

  // Both sides of the comparison the body gives for an element of these
  // items, when the general path would give that comparison of exactly
  // these sides; false whenever it could give anything else (or fail).
  bool sides(std::span<const EvalValue> items, RowSide& lhs, RowSide& rhs) const;

  // The most subscripts of one element read, and the most operands held.
  static constexpr std::uint32_t kMaxSubscripts = 8;
  static constexpr std::uint32_t kMaxDepth = 16;

 private:
  // ItemElement is an Element whose subscripts are all items, pushed just
  // before it: the items are read as subscripts where they are, with no
  // side made of each.
  enum class Op : std::uint8_t { Value, Item, Element, ItemElement, Binary, Compare };
  struct Step {
    Op op;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    ast::BinaryNumericOp binary_op{};
    // ItemElement: where its items start in element_items_.
    std::uint32_t c = 0;
  };
  void grow(std::uint32_t popped);
  // Turns the element just pushed into an ItemElement when the steps
  // before it are its items.
  void fuse_item_subscripts();
  bool item_element(const Step& s, std::span<const EvalValue> items, RowSide& out) const;

  std::vector<Step> steps_;
  std::vector<RowSide> values_;
  std::vector<const TensorValue*> arrays_;
  // For each array, its first variable when it is a run of decision
  // variables: an element is then that variable plus its row-major
  // position, known without calling the element function for a value.
  std::vector<std::optional<DecisionVarId>> variable_runs_;
  // The items each ItemElement reads as its subscripts, in order.
  std::vector<std::uint32_t> element_items_;
  std::uint32_t depth_ = 0;
  std::uint32_t height_ = 0;
  std::size_t least_items_ = 0;
  bool starved_ = false;
  bool compared_ = false;
};

}  // namespace corvane::compiler
