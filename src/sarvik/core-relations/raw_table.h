// RawTable<Entry>: the engine's general open-addressing hash table, for
// the key-tuple index shards, the intern shard sets and the merge tasks'
// key tables (the sorted-writes shards keep a KeyRowTable). The hash and the equality are supplied
// per call, so a table may store bare row offsets or ids and compare
// through the rows they name. Each slot keeps a tag of the top 7 hash bits;
// shards are chosen by the bits below them, so the tags of one shard still
// differ. `clear` keeps the capacity (pooled tables are reused), and there
// is no per-process seed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "sarvik/core-relations/prefetch.h"
#include "support/internal_error.h"

namespace sarvik {

template <class Entry>
class RawTable {
 public:
  RawTable() = default;

  std::size_t size() const { return items_; }
  bool empty() const { return items_ == 0; }
  std::size_t slot_count() const { return ctrl_.size(); }
  // Items plus the free slots left before the table must grow.
  std::size_t capacity() const { return items_ + growth_left_; }

  // The entry for which eq(entry) holds among those stored under `hash`.
  template <class Eq>
  Entry* find(std::uint64_t hash, Eq&& eq) {
    if (ctrl_.empty()) return nullptr;
    const std::uint8_t tag = tag_of(hash);
    for (std::size_t pos = hash & mask(), step = 0; step <= mask(); pos = (pos + 1) & mask(), ++step) {
      std::uint8_t c = ctrl_[pos];
      if (c == kEmpty) return nullptr;
      if (c == tag && eq(slots_[pos])) return &slots_[pos];
    }
    return nullptr;
  }
  template <class Eq>
  const Entry* find(std::uint64_t hash, Eq&& eq) const {
    return const_cast<RawTable*>(this)->find(hash, std::forward<Eq>(eq));
  }

  // Starts loading the first control byte and slot a find under `hash`
  // reads, for a caller that knows its keys some lookups ahead.
  void prefetch(std::uint64_t hash) const {
    if (ctrl_.empty()) return;
    const std::size_t pos = hash & mask();
    prefetch_read(ctrl_.data() + pos);
    prefetch_read(slots_.data() + pos);
  }

  // The first entry on the probe sequence of `hash` whose tag matches, not
  // compared: what a find will most likely return, so that a caller can
  // prefetch what the entry names. Looks at most a few slots on.
  const Entry* first_tagged(std::uint64_t hash) const {
    if (ctrl_.empty()) return nullptr;
    const std::uint8_t tag = tag_of(hash);
    std::size_t pos = hash & mask();
    for (std::size_t step = 0; step < 16 && step <= mask(); ++step, pos = (pos + 1) & mask()) {
      std::uint8_t c = ctrl_[pos];
      if (c == kEmpty) return nullptr;
      if (c == tag) return &slots_[pos];
    }
    return nullptr;
  }

  // Stores `entry` under `hash` (the caller knows no equal entry is
  // stored); `rehash(entry)` gives the hash of a stored entry when the
  // table grows.
  template <class Rehash>
  Entry& insert(std::uint64_t hash, Entry entry, Rehash&& rehash) {
    if (growth_left_ == 0) reserve(items_ + 1, rehash);
    std::size_t pos = free_slot(hash);
    if (ctrl_[pos] == kEmpty) --growth_left_;
    ctrl_[pos] = tag_of(hash);
    slots_[pos] = std::move(entry);
    ++items_;
    return slots_[pos];
  }

  // Removes a stored entry (by its address from find or iteration).
  void erase(Entry* entry) {
    std::size_t pos = static_cast<std::size_t>(entry - slots_.data());
    // A slot whose successor is empty can become empty again: no probe
    // runs through it.
    std::size_t next = (pos + 1) & mask();
    if (ctrl_[next] == kEmpty) {
      ctrl_[pos] = kEmpty;
      ++growth_left_;
    } else {
      ctrl_[pos] = kDeleted;
    }
    slots_[pos] = Entry();
    --items_;
  }

  // Empties the table, keeping its slots.
  void clear() {
    if (items_ == 0 && growth_left_ == usable(ctrl_.size())) return;
    std::fill(ctrl_.begin(), ctrl_.end(), kEmpty);
    // A free slot is never read (every read checks its control byte
    // first), so only entries that own something are reset: an action
    // batch's created rows, a plain record each, cleared the whole table
    // entry by entry for every batch.
    if constexpr (!std::is_trivially_destructible_v<Entry>) {
      for (Entry& e : slots_) e = Entry();
    }
    items_ = 0;
    growth_left_ = usable(ctrl_.size());
  }

  // Makes room for `count` items in all, re-hashing every stored entry with
  // `rehash`. Deleted slots become free again.
  template <class Rehash>
  void reserve(std::size_t count, Rehash&& rehash) {
    if (count > std::numeric_limits<std::uint32_t>::max()) throw corvane::InternalError("hash table capacity overflow");
    // In place while the items take at most half the room (the deleted
    // slots come back); otherwise at least one more item than now fits.
    std::size_t slots = ctrl_.empty() ? 8 : ctrl_.size();
    std::size_t target = count;
    if (!ctrl_.empty() && count > usable(slots) / 2) target = std::max(count, usable(slots) + 1);
    while (usable(slots) < target) slots *= 2;
    std::vector<std::uint8_t> old_ctrl = std::move(ctrl_);
    std::vector<Entry> old_slots = std::move(slots_);
    ctrl_.assign(slots, kEmpty);
    slots_.assign(slots, Entry());
    growth_left_ = usable(slots);
    items_ = 0;
    for (std::size_t i = 0; i < old_ctrl.size(); ++i) {
      if (old_ctrl[i] >= 0x80) continue;
      std::uint64_t h = rehash(old_slots[i]);
      std::size_t pos = free_slot(h);
      ctrl_[pos] = tag_of(h);
      slots_[pos] = std::move(old_slots[i]);
      --growth_left_;
      ++items_;
    }
  }

  // Visits every stored entry, in slot order.
  template <class F>
  void for_each(F&& visit) {
    for (std::size_t i = 0; i < ctrl_.size(); ++i) {
      if (ctrl_[i] < 0x80) visit(slots_[i]);
    }
  }
  template <class F>
  void for_each(F&& visit) const {
    for (std::size_t i = 0; i < ctrl_.size(); ++i) {
      if (ctrl_[i] < 0x80) visit(slots_[i]);
    }
  }

  void copy_from(const RawTable& other) {
    ctrl_ = other.ctrl_;
    slots_ = other.slots_;
    items_ = other.items_;
    growth_left_ = other.growth_left_;
  }

 private:
  static constexpr std::uint8_t kEmpty = 0x80;
  static constexpr std::uint8_t kDeleted = 0xFE;

  static std::uint8_t tag_of(std::uint64_t hash) { return static_cast<std::uint8_t>(hash >> 57); }
  static std::size_t usable(std::size_t slots) { return slots <= 8 ? (slots == 0 ? 0 : slots - 1) : slots / 8 * 7; }
  std::size_t mask() const { return ctrl_.size() - 1; }

  std::size_t free_slot(std::uint64_t hash) const {
    std::size_t pos = hash & mask();
    while (ctrl_[pos] < 0x80) pos = (pos + 1) & mask();
    return pos;
  }

  std::vector<std::uint8_t> ctrl_;
  std::vector<Entry> slots_;
  std::size_t items_ = 0;
  std::size_t growth_left_ = 0;
};

}  // namespace sarvik
