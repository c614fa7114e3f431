#include "corvane_constraint_detection/mapping/family_member_ids.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::detection {

namespace {

// Whether every block holds integer rows of one length, each row after
// the one before it in lexicographic order.
bool ascending_integer_rows(const std::vector<compiler::ConstraintIdBlock>& blocks) {
  std::span<const std::int64_t> previous;
  bool first = true;
  for (const compiler::ConstraintIdBlock& block : blocks) {
    const compiler::SubscriptRows& rows = block.subscripts;
    if (!rows.holds_integers()) return false;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      std::span<const std::int64_t> row = rows.integers(k);
      if (!first) {
        if (row.size() != previous.size()) return false;
        if (!std::lexicographical_compare(previous.begin(), previous.end(), row.begin(), row.end())) return false;
      }
      previous = row;
      first = false;
    }
  }
  return true;
}

}  // namespace

FamilyMemberIds::FamilyMemberIds(const compiler::ConstraintFamily* family)
    : family_(family), ascending_(family != nullptr && ascending_integer_rows(family->blocks())) {}

std::optional<compiler::ConstraintId> FamilyMemberIds::id(const compiler::ConstraintSubscript& s) {
  if (family_ == nullptr) return std::nullopt;
  if (ascending_) {
    const std::vector<compiler::ConstraintIdBlock>& blocks = family_->blocks();
    while (block_ < blocks.size() && row_ >= blocks[block_].subscripts.size()) {
      ++block_;
      row_ = 0;
    }
    // Distinct integer rows: a subscript equals at most one of them, and
    // the lookup finds that one.
    if (block_ < blocks.size() && blocks[block_].subscripts.row_equals(row_, s)) {
      return blocks[block_].id_at(row_++);
    }
  }
  std::optional<compiler::ConstraintFamily::Found> found = family_->lookup(s);
  if (!found) return std::nullopt;
  return found->id;
}

}  // namespace corvane::detection
