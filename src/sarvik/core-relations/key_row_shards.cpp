// Gathering a sorted-writes table's shards into one buffer.
#include "sarvik/core-relations/key_row_shards.h"

#include <algorithm>

namespace sarvik {

// Shard s takes the stretch starting at s * largest, so with 4,096 slots each, shard 2 starts at
// slot 8,192. The old buffer is replaced only after the loop, since shards may lie in it until
// they are moved.
void KeyRowShards::gather() {
  std::size_t largest = 0;
  bool apart = false;
  for (const KeyRowTable& shard : shards_) {
    largest = std::max(largest, shard.slot_count());
    if (shard.owns_slots() && shard.slot_count() != 0) apart = true;
  }
  if (!apart) return;
  if (largest * shards_.size() < kSharedMinSlots) return;
  corvane::HugeAlignedArray<KeyRowTable::Slot> fresh(largest * shards_.size(), KeyRowTable::Slot());
  for (std::size_t s = 0; s < shards_.size(); ++s) shards_[s].move_into(fresh.data() + s * largest, largest);
  buffer_ = std::move(fresh);
}

// Both sides must have the same shard count, because s runs over this side's.
void KeyRowShards::copy_from(const KeyRowShards& other) {
  for (std::size_t s = 0; s < shards_.size(); ++s) shards_[s].copy_from(other.shards_[s]);
  if (other.shared()) gather();
}

}  // namespace sarvik
