// ElementSubscripts: the elements of an evaluated set as one-item
// subscripts, each element as itself (a tuple as one tuple item), or as its
// position in the set when it has no subscript form. Hint resolution names
// the members of an index set with it.
#pragma once

#include <cstdint>
#include <optional>

#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/subscript_items.h"
#include "corvane_zelqa_compiler/operations/subscript_lists.h"

namespace corvane::compiler {

class ElementSubscripts {
 public:
  // Positions are counted from `first_position` (callers start at 0).
  explicit ElementSubscripts(SetIterator elements, std::uint64_t first_position = 0)
      : lists_(std::move(elements), /*tuple_elements=*/false, first_position) {}

  // The next element's one-item subscript; nothing after the last element.
  // Never fails: an element without a subscript form (an Error element
  // included) is named by its position.
  std::optional<ConstraintSubscript> next();

  // Passes over up to n elements, each counted for later positions as if
  // next had produced it; returns how many of the n were left when the
  // elements ran out (0 when all were passed over).
  std::uint64_t advance_by(std::uint64_t n) { return lists_.advance_by(n); }

 private:
  SubscriptLists lists_;
};

}  // namespace corvane::compiler
