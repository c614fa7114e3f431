// Key-tuple and value indexes.
#include "sarvik/core-relations/hash_index.h"

#include <algorithm>

namespace sarvik {

KeyTupleShard::Entry* KeyTupleShard::find(std::uint64_t hash, std::span<const Value> key) {
  // The comparison below reads as many values from key as a stored row holds, so a key of another
  // length must end here.
  if (key.size() != keys.arity()) return nullptr;
  return entries->find(hash, [&](const Entry& e) {
    if (e.hash != hash) return false;
    std::span<const Value> stored = keys.get_row(e.key);
    return std::equal(stored.begin(), stored.end(), key.begin());
  });
}

void KeyTupleShard::add(std::uint64_t hash, std::span<const Value> key, RowId row) {
  if (Entry* e = find(hash, key)) {
    e->subset.push(row, arena);
    return;
  }
  // Reached only for a new key, so each distinct key is stored once. The key goes in first because
  // the entry records its row.
  RowId key_row = keys.add_row(key);
  // A new entry is a one-row range, which takes no arena block. The lambda gives an entry's hash
  // without reading its key.
  entries->insert(hash, Entry{hash, EntrySubset::range(RowRange(row, row.next())), key_row},
                 [](const Entry& e) { return e.hash; });
}

void KeyTupleShard::clear() {
  keys.clear();
  entries->for_each([&](const Entry& e) {
    // Only the entries know their blocks, so these go back to the arena before the entries are
    // cleared.
    if (e.subset.is_buffered()) arena.release(e.subset.as_buffered());
  });
  entries->clear();
}

KeyTupleIndex::KeyTupleIndex(std::size_t arity) : arity_(arity) {
  shards_.reserve(std::size_t{1} << kTableShardBits);
  for (std::size_t i = 0; i < (std::size_t{1} << kTableShardBits); ++i) shards_.emplace_back(arity);
}

void KeyTupleIndex::add_row(std::span<const Value> key, RowId row) {
  const std::uint64_t h = hash_of(key);
  shards_[shard_of_hash(h)].add(h, key, row);
}

// Must hash as add_row does, since the hash picks both shard and entry. A key of the wrong length
// gives nullopt here.
std::optional<SubsetView> KeyTupleIndex::get(std::span<const Value> key) const {
  const std::uint64_t h = hash_of(key);
  const KeyTupleShard& s = shards_[shard_of_hash(h)];
  const KeyTupleShard::Entry* e = s.find(h, key);
  if (e == nullptr) return std::nullopt;
  return e->subset.view(s.arena);
}

void KeyTupleIndex::clear() {
  for (KeyTupleShard& s : shards_) s.clear();
}

void ValueShard::clear() {
  for (const auto& [v, subset] : *entries) {
    if (subset.is_buffered()) arena.release(subset.as_buffered());
  }
  entries->clear();
}

void ValueShard::pack() {
  if (!arena.worth_packing()) return;
  std::size_t slots = 0;
  for (const auto& [v, subset] : *entries) {
    // Counts whole blocks, not rows, so that the reservation covers the room each block takes.
    if (subset.is_buffered()) slots += size_class(subset.size());
  }
  std::vector<RowId> packed;
  packed.reserve(slots);
  // Iterating a tsl::ordered_map gives const pairs; value() is the way to change the subset in
  // place.
  for (auto it = entries->begin(); it != entries->end(); ++it) it.value().pack_into(arena, packed);
  // The old slots are replaced last, as every pack_into call above still works from them.
  arena.replace_slots(std::move(packed));
}

void ValueIndex::add_row(std::span<const Value> values, RowId row) {
  for (Value v : values) shards_[shard_of_hash(hash_of(v))].add(v, row);
}

void ValueIndex::add_tagged_rows(const IdTaggedRowBuffer& rows) {
  if (rows.arity() != 1) {
    rows.for_each([&](std::span<const Value> values, RowId source) { add_row(values, source); });
    return;
  }
  // The adder keeps a pointer to the current value's entry, so nothing else may insert into this
  // index while it is in use.
  ValueRunAdder adder(*this, rows.size());
  rows.for_each([&](std::span<const Value> values, RowId source) { adder.add(values[0], source); });
}

std::optional<SubsetView> ValueIndex::get(Value v) const {
  const ValueShard& s = shards_[shard_of_hash(hash_of(v))];
  auto it = s.entries->find(v);
  if (it == s.entries->end()) return std::nullopt;
  return it->second.view(s.arena);
}

void ValueIndex::clear() {
  for (ValueShard& s : shards_) s.clear();
}

void ValueIndex::pack() {
  for (ValueShard& s : shards_) s.pack();
}

}  // namespace sarvik
