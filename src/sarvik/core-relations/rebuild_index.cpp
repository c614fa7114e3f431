// The open-addressed shards of the rebuild index.
#include "sarvik/core-relations/rebuild_index.h"

#include <utility>

namespace sarvik {

// Linear probing from the hash's low bits: the shard took bits near the
// top, so the values of one shard still spread over all its slots.
const RebuildIndexShard::Slot* RebuildIndexShard::find(Value v, std::uint64_t hash) const {
  if (slots.empty()) return nullptr;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (is_free(s)) return nullptr;
    if (s.value == v) return &s;
  }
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
  for (Slot& s : slots) {
    if (is_free(s)) continue;
    if (s.rows.is_buffered()) arena.release(s.rows.as_buffered());
    s = Slot{};
  }
  used = 0;
}

std::size_t RebuildIndex::key_count() const {
  std::size_t n = 0;
  for (const RebuildIndexShard& s : shards_) n += s.size();
  return n;
}

void RebuildIndex::add_tagged_rows(const IdTaggedRowBuffer& rows) {
  rows.for_each([&](std::span<const Value> values, RowId source) { add_row(values, source); });
}

std::optional<SubsetView> RebuildIndex::get(Value v) const {
  const std::uint64_t h = hash_of(v);
  const RebuildIndexShard& s = shards_[shard_of_hash(h)];
  const RebuildIndexShard::Slot* found = s.find(v, h);
  if (found == nullptr) return std::nullopt;
  return found->rows.view(s.arena);
}

void RebuildIndex::clear() {
  for (RebuildIndexShard& s : shards_) s.clear();
}

}  // namespace sarvik
