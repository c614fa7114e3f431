// Row masks of action batches.
#include "sarvik/core-relations/action/mask.h"

#include <fmt/format.h>

#include "support/internal_error.h"

namespace sarvik {

void Mask::kill(std::size_t row) {
  // In a mask of 4 rows, row 4 already faults. After release() there are no rows, so any row does.
  if (row >= size()) throw corvane::InternalError(fmt::format("row {} is beyond a mask of {} rows", row, size()));
  bits_->reset(row);
}

void Mask::check_same_size(const Mask& other) const {
  // Checked before any bit changes, so a mismatch leaves both masks as they were.
  if (other.size() != size()) {
    throw corvane::InternalError(fmt::format("combining a mask of {} rows with one of {}", size(), other.size()));
  }
}

void Mask::xor_with(const Mask& other) {
  check_same_size(other);
  bits_->xor_with(*other.bits_);
}

// Can make a killed row live again.
void Mask::union_with(const Mask& other) {
  check_same_size(other);
  bits_->union_with(*other.bits_);
}

}  // namespace sarvik
