// SparseParents: the parent entries of a union-find's non-root ids only,
// in an open-addressed hash of (id, parent) slots, for ids so thinly
// united that an entry for every id would be nearly all roots. An id
// without a slot is its own root. Id 0 is never displaced (the smaller
// root stays), so a slot holding id 0 is free and zeroed storage is empty.
//
// Slots are added one at a time by one thread. Lookups only read the ids
// of slots, so any number of threads may look up at once, and change the
// parents of the slots they find through atomic references, while nobody
// adds a slot.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sarvik {

class SparseParents {
 public:
  using Id = std::uint32_t;

  struct Slot {
    Id id;
    Id parent;
  };

  std::size_t count() const { return count_; }

  // The parent of `id`, null for a root.
  Id* parent(Id id) { return const_cast<Id*>(static_cast<const SparseParents*>(this)->parent(id)); }
  const Id* parent(Id id) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t at = home(id);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      // Free first: id 0, a root, would match a free slot.
      if (slot.id == 0) return nullptr;
      if (slot.id == id) return &slot.parent;
    }
  }

  // Where a lookup of `id` starts reading, for a load ahead; null while
  // there are no slots.
  const Slot* home_slot(Id id) const { return slots_.empty() ? nullptr : &slots_[home(id)]; }

  // Gives a root `id` (never 0) the parent `parent`. At most a quarter of
  // the slots are used, so that a miss, the last step of every find and
  // the only one for the roots most ids are, ends after a slot or two.
  void add(Id id, Id parent) {
    if (4 * (count_ + 1) > slots_.size()) rehash(std::max<std::size_t>(64, 2 * slots_.size()));
    std::size_t at = home(id);
    while (slots_[at].id != 0) at = (at + 1) & mask_;
    slots_[at] = {id, parent};
    ++count_;
  }

  void clear() {
    std::vector<Slot>().swap(slots_);
    count_ = 0;
    mask_ = 0;
    shift_ = 0;
  }

  // Every slot in use, in slot order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.id != 0) visit(slot.id, slot.parent);
    }
  }

 private:
  // Fibonacci hashing: ids drawn from one counter are consecutive, which
  // the multiplication spreads over the high bits.
  std::size_t home(Id id) const { return static_cast<std::size_t>((std::uint64_t{id} * 0x9E3779B97F4A7C15ull) >> shift_); }

  void rehash(std::size_t slots) {
    std::vector<Slot> old(slots, Slot{0, 0});
    old.swap(slots_);
    mask_ = slots - 1;
    shift_ = 64 - std::countr_zero(slots);
    for (const Slot& slot : old) {
      if (slot.id == 0) continue;
      std::size_t at = home(slot.id);
      while (slots_[at].id != 0) at = (at + 1) & mask_;
      slots_[at] = slot;
    }
  }

  // A power of two in size, or empty.
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::size_t mask_ = 0;
  int shift_ = 0;
};

}  // namespace sarvik
