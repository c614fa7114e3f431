/*
 * Looks up the counter that both add and read go through.
 */
#include "sarvik/core-relations/free_join/match_counter.h"

#include <fmt/format.h>

#include "support/internal_error.h"

namespace sarvik {

std::atomic<std::uint64_t>& MatchCounter::cell(ActionId action) const {
  // With size_ 3, index 2 passes and 3 throws.
  if (action.index() >= size_) throw corvane::InternalError(fmt::format("no match counter for {}", action));
  return cells_[action.index()].n;
}

}  // namespace sarvik
