// Subscript lists from set elements.
#include "corvane_zelqa_compiler/operations/subscript_lists.h"

#include <utility>
#include <vector>

namespace corvane::compiler {

// Pulls elements from the set iterator one at a time and turns each into a subscript list, split
// by component or kept as a single entry according to tuple_elements_. Skipping runs the same
// conversion, so position_ moves exactly as it does when the lists are read.
std::optional<EvalResult<ConstraintSubscript>> SubscriptLists::next() {
  std::optional<EvalValue> x = elements_.next();
  if (!x) return std::nullopt;

  if (tuple_elements_) {
    auto components = into_tuple(std::move(*x));
    if (!components.ok()) return EvalResult<ConstraintSubscript>(err(std::move(components).error()));
    ConstraintSubscript out;
    out.reserve(components.value().size());
    for (EvalValue& c : components.value()) {
      auto item = into_constraint_operand(std::move(c));
      if (!item.ok()) return EvalResult<ConstraintSubscript>(err(std::move(item).error()));
      out.push_back(std::move(item).value());
    }
    return EvalResult<ConstraintSubscript>(std::move(out));
  }

  // The position advances whether or not the conversion succeeds. Counting from 0, a third element
  // without a subscript form becomes the constant 2.
  const std::uint64_t k = position_++;
  auto item = into_constraint_operand(std::move(*x));
  ConstraintSubscript out;
  if (item.ok()) {
    out.push_back(std::move(item).value());
  } else {
    // An element without a subscript form is named by its position.
    out.push_back(SubscriptItem::constant(ast::Number(static_cast<std::int64_t>(k))));
  }
  return EvalResult<ConstraintSubscript>(std::move(out));
}

std::uint64_t SubscriptLists::advance_by(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) {
    // Only an absent result stops the loop, so a failed conversion counts as passed over. With n =
    // 5 and 3 elements left, it stops at i = 3 and returns 2.
    if (!next()) return n - i;
  }
  return 0;
}

}  // namespace corvane::compiler
