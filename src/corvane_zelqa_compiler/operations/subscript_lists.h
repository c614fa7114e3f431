// Subscript lists from set elements: the elements of an evaluated set, one
// at a time, as the subscripts of the constraint instances they name.
#pragma once

#include <cstdint>
#include <optional>

#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/subscript_items.h"

namespace corvane::compiler {

class SubscriptLists {
 public:
  // Elements of a tuple-typed set give one subscript per component;
  // elements of other sets give one subscript each, counted from
  // `first_position`.
  SubscriptLists(SetIterator elements, bool tuple_elements, std::uint64_t first_position = 0)
      : elements_(std::move(elements)), tuple_elements_(tuple_elements), position_(first_position) {}

  // The next element's subscript list; nothing after the last element.
  //
  // Tuple elements: an element that is not a tuple (an Error element gives
  // its own failure) or a component without a subscript form makes this
  // item a failure; the next element is converted as usual.
  // Other elements: the one-entry list of the element's subscript form, or,
  // when it has none (an Error element included), of the integer position
  // of the element in the set. Never a failure.
  std::optional<EvalResult<ConstraintSubscript>> next();

  // Passes over up to n elements, each counted for the positions of later
  // elements as if next had produced it; returns how many of the n were
  // left when the elements ran out (0 when all were passed over).
  std::uint64_t advance_by(std::uint64_t n);

 private:
  SetIterator elements_;
  bool tuple_elements_;
  std::uint64_t position_;
};

}  // namespace corvane::compiler
