// Frame batches of the free join.
#include "sarvik/core-relations/free_join/frame_updates.h"

namespace sarvik {

FrameUpdates FrameUpdates::with_capacity(std::size_t n) {
  // At least 1, so that `subsets - 1` below does not wrap around when n is 0.
  const std::size_t subsets = n == 0 ? 1 : n;
  (void)SubsetId::from_usize(subsets - 1);
  FrameUpdates out;
  out.subsets_.reserve(subsets);
  out.items_.reserve(2 * n);
  return out;
}

void FrameUpdates::refine_atom(AtomId atom, Subset subset) {
  // Taken before the append, so the id is the position where drain finds this subset.
  const SubsetId id = SubsetId::from_usize(subsets_.size());
  subsets_.emplace_back(std::move(subset));
  items_.push_back({Tag::RefineAtom, atom.raw(), id.raw()});
}

}  // namespace sarvik
