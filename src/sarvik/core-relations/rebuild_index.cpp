// The open-addressed shards of the rebuild index.
#include "sarvik/core-relations/rebuild_index.h"

#include <algorithm>
#include <utility>

#include "sarvik/core-relations/prefetch.h"
#include "support/internal_error.h"

namespace sarvik {

// Linear probing from the hash's low bits: the shard took bits near the
// top, so the values of one shard still spread over all its slots.
std::optional<SubsetView> RebuildIndexShard::get(Value v, std::uint64_t hash) const {
  if (slots.empty()) return std::nullopt;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (is_free(s)) return std::nullopt;
    if (s.value != v) continue;
    if ((s.ref & kList) == 0) return SubsetView(RowRange(RowId(s.ref), RowId(s.ref + 1)));
    return lists[s.ref & ~kList].view(arena);
  }
}

void RebuildIndexShard::add(Value v, std::uint64_t hash, RowId row) {
  // Checked before a slot is claimed, so that a refused value leaves none.
  if (lists.size() >= kList - 1) throw corvane::InternalError("a rebuild index shard has too many listed values");
  Slot& s = slot_for(v, hash);
  if (s.ref == kFree && row.raw() < kList) {
    s.ref = row.raw();
    return;
  }
  if (s.ref == kFree || (s.ref & kList) == 0) {
    // The list starts as the entry a ValueIndex would hold by now, so that
    // it goes on growing as that entry does.
    EntrySubset rows;
    if (s.ref != kFree) rows.push(RowId(s.ref), arena);
    s.ref = kList | static_cast<std::uint32_t>(lists.size());
    lists.push_back(rows);
  }
  lists[s.ref & ~kList].push(row, arena);
}

RebuildIndexShard::Slot& RebuildIndexShard::slot_for(Value v, std::uint64_t hash) {
  // At most three quarters full, so a probe for a missing value ends soon.
  if ((used + 1) * 4 > slots.size() * 3) grow();
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& s = slots[i];
    if (is_free(s)) {
      s.value = v;
      ++used;
      return s;
    }
    if (s.value == v) return s;
  }
}

void RebuildIndexShard::grow() {
  const std::size_t capacity = slots.empty() ? 16 : slots.size() * 2;
  std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(capacity));
  const std::size_t mask = slots.size() - 1;
  for (const Slot& s : old) {
    if (is_free(s)) continue;
    std::size_t i = hash_of(s.value) & mask;
    while (!is_free(slots[i])) i = (i + 1) & mask;
    slots[i] = s;
  }
}

void RebuildIndexShard::clear() {
  if (used == 0) return;
  for (Slot& s : slots) s = Slot{};
  for (const EntrySubset& rows : lists) {
    if (rows.is_buffered()) arena.release(rows.as_buffered());
  }
  lists.clear();
  used = 0;
}

std::size_t RebuildIndex::key_count() const {
  std::size_t n = 0;
  for (const RebuildIndexShard& s : shards_) n += s.size();
  return n;
}

void RebuildIndex::prefetch_slot(std::uint64_t hash) const {
  const RebuildIndexShard& s = shards_[shard_of_hash(hash)];
  if (!s.slots.empty()) prefetch_read(&s.slots[hash & (s.slots.size() - 1)]);
}

void RebuildIndex::add_tagged_rows(const IdTaggedRowBuffer& rows) {
  // A shard's growth between a prefetch and its add only wastes the load:
  // the add probes the slots as they are then.
  pending_.clear();
  rows.for_each([&](std::span<const Value> values, RowId source) {
    for (Value v : values) pending_.push_back({v, source, hash_of(v)});
  });
  const std::size_t n = pending_.size();
  for (std::size_t i = 0; i < std::min(n, kPrefetchSlotsAhead); ++i) prefetch_slot(pending_[i].hash);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kPrefetchSlotsAhead < n) prefetch_slot(pending_[i + kPrefetchSlotsAhead].hash);
    const Pending& p = pending_[i];
    shards_[shard_of_hash(p.hash)].add(p.value, p.hash, p.row);
  }
}

std::optional<SubsetView> RebuildIndex::get(Value v) const {
  const std::uint64_t h = hash_of(v);
  return shards_[shard_of_hash(h)].get(v, h);
}

void RebuildIndex::clear() {
  for (RebuildIndexShard& s : shards_) s.clear();
}

}  // namespace sarvik
