// KeyRowTable: the open-addressing table of a sorted-writes shard, mapping
// a key's hash to the RowId of the key's live row. A slot is the low 32
// bits of the hash and the RowId, eight bytes with no control array beside
// them: a lookup meets its slot in one cache line and the row in a second,
// where a control byte array and an entry array had been two lines before
// the row. Free and deleted slots are marked by two reserved RowIds.
//
// Slots are placed and freed as in RawTable, but the table grows at three
// quarters full rather than seven eighths: a probe compares slot by slot,
// without control bytes to compare 16 at a time, and at seven eighths the
// batched lookups of a saturation walked 2.1 slots a key, a key in 28 more
// than 16. It grows by half and by a third in turn (8, 12, 16, 24, ...
// slots), not by doubling: a doubled table is three eighths full, and the
// slots of a term-encoded saturation's proof tables, which keep every
// term they make, were a fifth of its memory. So a key's first slot is its
// kept hash bits scaled to the slot count rather than masked, which needs
// only the bits kept here. Where the rows are stored does not depend on
// the slots. `clear` keeps the capacity, and there is no per-process seed.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/prefetch.h"
#include "support/huge_pages.h"
#include "support/internal_error.h"

namespace sarvik {

class KeyRowTable {
 public:
  // The marks of a free and of a deleted slot.
  static constexpr RowId kFree{std::numeric_limits<std::uint32_t>::max()};
  static constexpr RowId kDeleted{std::numeric_limits<std::uint32_t>::max() - 1};

  struct Slot {
    std::uint32_t hash = 0;
    RowId row = kFree;
  };

  // The rows a table may name: the two highest RowIds mark slots.
  static constexpr std::uint32_t kMaxRow = std::numeric_limits<std::uint32_t>::max() - 2;

  std::size_t size() const { return items_; }
  bool empty() const { return items_ == 0; }
  std::size_t slot_count() const { return slots_.size(); }
  // Items plus the free slots left before the table must grow.
  std::size_t capacity() const { return items_ + growth_left_; }

  // The slot of the row for which eq(row) holds among those stored under
  // `hash`; eq sees only rows whose slots carry the hash's low bits.
  template <class Eq>
  Slot* find(std::uint64_t hash, Eq&& eq) {
    Slot* vacancy = nullptr;
    return find_or_vacancy(hash, std::forward<Eq>(eq), vacancy);
  }
  template <class Eq>
  const Slot* find(std::uint64_t hash, Eq&& eq) const {
    return const_cast<KeyRowTable*>(this)->find(hash, std::forward<Eq>(eq));
  }

  // find, also setting `vacancy` to the slot an insert under `hash` would
  // take when nothing matches: the first deleted slot the probe passed,
  // else the free slot that ended it. A merge's new key had been probed
  // for twice over, once to miss and once to place it.
  template <class Eq>
  Slot* find_or_vacancy(std::uint64_t hash, Eq&& eq, Slot*& vacancy) {
    vacancy = nullptr;
    if (slots_.empty()) return nullptr;
    const auto bits = static_cast<std::uint32_t>(hash);
    for (std::size_t pos = home(hash), step = 0; step < slots_.size(); pos = next(pos), ++step) {
      Slot& s = slots_[pos];
      if (s.row == kFree) {
        if (vacancy == nullptr) vacancy = &s;
        return nullptr;
      }
      if (s.row == kDeleted) {
        if (vacancy == nullptr) vacancy = &s;
      } else if (s.hash == bits && eq(s.row)) {
        return &s;
      }
    }
    return nullptr;
  }

  // Starts loading the slot a find under `hash` reads first.
  void prefetch(std::uint64_t hash) const {
    if (slots_.empty()) return;
    prefetch_read(slots_.data() + home(hash));
  }

  // Where a find under `hash` most likely ends, found without comparing
  // rows: at the first slot on its probe sequence that carries the hash's
  // bits (`slot`), which a find compares first; nowhere, when the sequence
  // reaches a free slot before any such one (`absent`: the find returns
  // none). Neither after a few slots.
  struct Guess {
    const Slot* slot = nullptr;
    bool absent = false;
  };
  Guess guess(std::uint64_t hash) const {
    if (slots_.empty()) return {nullptr, true};
    const auto bits = static_cast<std::uint32_t>(hash);
    std::size_t pos = home(hash);
    for (std::size_t step = 0; step < 16 && step < slots_.size(); ++step, pos = next(pos)) {
      const Slot& s = slots_[pos];
      if (s.row == kFree) return {nullptr, true};
      if (s.hash == bits && s.row != kDeleted) return {&s, false};
    }
    return {};
  }

  // The row of the guessed slot: what a find will most likely return, so
  // that a caller can prefetch the row.
  const RowId* first_match(std::uint64_t hash) const {
    const Slot* s = guess(hash).slot;
    return s == nullptr ? nullptr : &s->row;
  }

  // Stores `row` under `hash` (the caller knows no slot names its key);
  // faults on a RowId reserved for marking slots.
  void insert(std::uint64_t hash, RowId row) {
    check_row(row);
    if (growth_left_ == 0) reserve(items_ + 1);
    place(hash, row);
  }

  // insert, into the vacancy find_or_vacancy gave for `hash` with the
  // table unchanged since; one that would make the table grow grows and
  // places the row anew, as insert does.
  void insert_at(Slot* vacancy, std::uint64_t hash, RowId row) {
    if (growth_left_ == 0 || vacancy == nullptr) {
      insert(hash, row);
      return;
    }
    check_row(row);
    fill(*vacancy, hash, row);
  }

  // Removes a stored slot (by its address from find or iteration).
  void erase(Slot* slot) {
    std::size_t pos = static_cast<std::size_t>(slot - slots_.data());
    // A slot whose successor is free can become free again: no probe runs
    // through it.
    if (slots_[next(pos)].row == kFree) {
      slot->row = kFree;
      ++growth_left_;
    } else {
      slot->row = kDeleted;
    }
    slot->hash = 0;
    --items_;
  }

  // Empties the table, keeping its slots.
  void clear() {
    if (items_ == 0 && growth_left_ == usable(slots_.size())) return;
    std::fill(slots_.begin(), slots_.end(), Slot());
    items_ = 0;
    growth_left_ = usable(slots_.size());
  }

  // Makes room for `count` items in all. Deleted slots become free again.
  void reserve(std::size_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max()) throw corvane::InternalError("hash table capacity overflow");
    // In place while the items take at most half the room (the deleted
    // slots come back); otherwise at least one more item than now fits.
    std::size_t n = slots_.empty() ? 8 : slots_.size();
    std::size_t target = count;
    if (!slots_.empty() && count > usable(n) / 2) target = std::max(count, usable(n) + 1);
    while (usable(n) < target) n = grown(n);
    rehash_to(n);
  }

  // The keys a table grown one insert at a time from no slots holds when
  // it first grows holding at least `count`: its growths from no slots up
  // to there pass through the same slot counts whatever the keys.
  static std::size_t keys_at_first_growth_past(std::size_t count) {
    std::size_t n = 8;
    while (usable(n) < count) n = grown(n);
    return usable(n);
  }

  // Gives back the slots of a table that removals left under three
  // eighths full: rehashed to the smallest slot count its keys fill at
  // most half of, as a table that just grew. Erased keys leave their slots
  // behind, and the shards of a saturation's tables whose keys its
  // rebuilds removed had kept up to fourteen slots a live key; under a
  // quarter full, the largest of a proof run's (a third full at its peak)
  // had kept all of theirs. A shrunk table grows again only after its
  // keys have grown by half, and shrinks again only after losing a quarter
  // of them, so each rehash is paid for by inserts or removals of a fair
  // share of the keys it moves. Small tables are
  // left alone: their slots are not worth a rehash. Returns whether it
  // shrank.
  bool shrink_if_sparse() {
    if (!sparse()) return false;
    std::size_t n = 8;
    while (usable(n) / 3 * 2 < items_) n = grown(n);
    if (n >= slots_.size()) return false;
    rehash_to(n);
    return true;
  }

  // Whether shrink_if_sparse would rehash the table.
  bool sparse() const { return slots_.size() > kKeptSlots && items_ * 8 < slots_.size() * 3; }

  // Visits every stored row, in slot order; the visitor may renumber it.
  template <class F>
  void for_each(F&& visit) {
    for (Slot& s : slots_) {
      if (s.row != kFree && s.row != kDeleted) visit(s.row);
    }
  }

  void copy_from(const KeyRowTable& other) {
    slots_ = other.slots_;
    items_ = other.items_;
    growth_left_ = other.growth_left_;
  }

 private:
  // The slot count up to which shrink_if_sparse keeps a table's slots:
  // plain and term-encoded saturations, whose shards shrank from 1,024
  // slots on, had peaked a fifth of a MiB higher, their freed slot arrays
  // too small for the next to reuse.
  static constexpr std::size_t kKeptSlots = 2048;

  static std::size_t usable(std::size_t slots) { return slots / 4 * 3; }
  // The slot counts: a power of two grows by half, one and a half times a
  // power of two by a third, so each is 8 or a multiple of 4.
  static std::size_t grown(std::size_t slots) { return std::has_single_bit(slots) ? slots + slots / 2 : slots + slots / 3; }
  // A key's first slot: its kept 32 bits, mixed, scaled to the slot count,
  // so that a rehash needs no other bits. Scaling places by the top bits,
  // and the top of the kept bits are the engine hash's weakest (the low
  // bits of its last product, rotated up); multiplied by an odd constant,
  // every kept bit reaches the top.
  std::size_t home(std::uint64_t hash) const { return home_in(hash, slots_.size()); }
  static std::size_t home_in(std::uint64_t hash, std::size_t slots) {
    const std::uint32_t mixed = static_cast<std::uint32_t>(hash) * 0x9e3779b1u;
    return static_cast<std::size_t>((static_cast<std::uint64_t>(mixed) * slots) >> 32);
  }
  std::size_t next(std::size_t pos) const { return next_in(pos, slots_.size()); }
  static std::size_t next_in(std::size_t pos, std::size_t slots) { return pos + 1 == slots ? 0 : pos + 1; }

  // Rehashes every stored key into `n` slots (8, or a count `grown` gives).
  void rehash_to(std::size_t n) {
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>();
    corvane::reserve_advised(slots_, n);
    slots_.assign(n, Slot());
    // The new slots hold no deleted mark and the counts change by one a
    // key, so the rehash keeps them in locals: through the members, every
    // key stored had reloaded the slots' address and size and written both
    // counts back.
    //
    // The stored slots are first packed to the front of the old array
    // without a branch: a quarter to a half of a grown table's slots are
    // free, and skipping them had mispredicted on about every other slot.
    Slot* const from = old.data();
    std::size_t items = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
      const Slot s = from[i];
      from[items] = s;
      items += static_cast<std::size_t>(s.row.raw() <= kMaxRow);
    }
    // Homes follow the old order (both scale the same mixed bits), so the
    // keys arrive mostly in home order and each walked the whole run the
    // keys before it had filled. A walk that ends at `pos` leaves the slots
    // from its home to `pos` taken, and slots are never freed here, so a
    // key whose home falls in that stretch starts at the slot after it: it
    // lands where walking from its home would have put it. For a key at or
    // after the stretch's first slot that is a maximum, with no branch to
    // mispredict; and a start past every slot written yet is free without
    // reading it. A walk that wraps past the last slot ends the stretch; it
    // wraps only once the last slot is written, so every later key reads.
    Slot* const to = slots_.data();
    std::size_t taken_from = 1;
    std::size_t taken_to = 0;
    std::size_t frontier = 0;
    for (std::size_t k = 0; k < items; ++k) {
      const Slot s = from[k];
      const std::size_t h = home_in(s.hash, n);
      std::size_t pos = h;
      if (h >= taken_from) {
        pos = std::max(h, taken_to + 1);
        taken_from = h > taken_to ? h : taken_from;
      } else {
        taken_from = h;
      }
      if (pos < frontier || pos == n) {
        while (pos < n && to[pos].row != kFree) ++pos;
        if (pos == n) {
          pos = 0;
          while (to[pos].row != kFree) ++pos;
          taken_from = 1;
          taken_to = 0;
          to[pos] = s;
          continue;
        }
      }
      taken_to = pos;
      frontier = std::max(frontier, pos + 1);
      to[pos] = s;
    }
    items_ = items;
    growth_left_ = usable(n) - items;
  }

  void place(std::uint64_t hash, RowId row) {
    std::size_t pos = home(hash);
    while (slots_[pos].row != kFree && slots_[pos].row != kDeleted) pos = next(pos);
    fill(slots_[pos], hash, row);
  }

  // Stores `row` in a free or deleted slot.
  void fill(Slot& slot, std::uint64_t hash, RowId row) {
    if (slot.row == kFree) --growth_left_;
    slot = Slot{static_cast<std::uint32_t>(hash), row};
    ++items_;
  }

  static void check_row(RowId row) {
    if (row.raw() > kMaxRow) throw corvane::InternalError("a table of more rows than its hash can name");
  }

  std::vector<Slot> slots_;
  std::size_t items_ = 0;
  std::size_t growth_left_ = 0;
};

}  // namespace sarvik
