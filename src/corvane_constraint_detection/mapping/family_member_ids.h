// FamilyMemberIds: the ids of a family's members, which the mapping meets
// in the order of the family's domain, the order the compiler registered
// them in. A family over ranges registers integer subscripts in strictly
// ascending order, so each is distinct and the next member is almost
// always the next registered row: a comparison with that row replaces the
// namespace's lookup, whose first call hashes and indexes every row of the
// family (at 10^5 members the index and its probes were a seventh of what
// detection adds). Any other family, and any member that is not the next
// row, takes the lookup, so every id is the one the lookup gives.
#pragma once

#include <cstddef>
#include <optional>

#include "corvane_zelqa_compiler/domains/constraint_id.h"
#include "corvane_zelqa_compiler/namespaces/constraint_namespace.h"

namespace corvane::detection {

class FamilyMemberIds {
 public:
  // `family` may be null (a name never registered): no member has an id.
  // It must not change while this is used.
  explicit FamilyMemberIds(const compiler::ConstraintFamily* family);

  // The id of the registered subscript equal to `s`, or nothing.
  std::optional<compiler::ConstraintId> id(const compiler::ConstraintSubscript& s);

 private:
  const compiler::ConstraintFamily* family_;
  // Whether the rows are integers in strictly ascending order, so that a
  // row equal to a subscript is the only one.
  bool ascending_ = false;
  // The next row in registration order.
  std::size_t block_ = 0;
  std::size_t row_ = 0;
};

}  // namespace corvane::detection
