// The row lists of hash-index entries. An entry starts as a range of
// consecutive rows, which costs nothing beyond the entry; the first row
// that does not continue the run moves its offsets into a block of the
// shard's SubsetArena: one growable array of slots carved into blocks of
// power-of-two capacity, with a free list per capacity, most recently freed
// first, so blocks given up by growth or by clearing the index are reused
// before the arena grows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/offsets.h"
#include "sarvik/core-relations/pool.h"

namespace sarvik {

// Arena slots [start, end), start < end; the block's capacity is the size
// class of end - start.
struct BufferedVec {
  BufferIndex start;
  BufferIndex end;
  friend bool operator==(const BufferedVec&, const BufferedVec&) = default;
};

// "BufferedVec(BufferIndex(4), BufferIndex(9))".
std::string debug(const BufferedVec& v);

// The smallest power of two >= n, and 1 for 0 and 1.
std::uint64_t size_class(std::uint64_t n);

class SubsetArena {
 public:
  SubsetArena() = default;
  SubsetArena(SubsetArena&&) noexcept = default;
  SubsetArena& operator=(SubsetArena&&) noexcept = default;
  // A copy has the same slots and free blocks.
  SubsetArena(const SubsetArena& other);
  SubsetArena& operator=(const SubsetArena& other);

  // Appends one offset (not below the last) to a block, moving the block to
  // one of twice the capacity when it is full.
  BufferedVec append(BufferedVec vec, RowId row);
  // The free blocks of n's size class, most recently freed last.
  std::vector<BufferIndex>& free_list(std::uint64_t n);
  void release(BufferedVec vec) {
    const std::size_t n = vec.end.index() - vec.start.index();
    free_list(n).push_back(vec.start);
    free_slots_ += size_class(n);
  }

  // A block of n's size class: the most recently freed one, or new slots
  // (all ones) at the end.
  BufferIndex take_block(std::uint64_t n);

  std::span<const RowId> slice(BufferedVec vec) const {
    return {slots_->data() + vec.start.index(), vec.end.index() - vec.start.index()};
  }
  std::vector<RowId>& slots() { return *slots_; }
  const std::vector<RowId>& slots() const { return *slots_; }
  // The slots of the blocks on the free lists.
  std::size_t free_slots() const { return free_slots_; }
  // Whether free blocks hold a third of a sizeable arena: each growth of a
  // block leaves the one before it free (an entry grown from one row holds
  // as many free slots as live ones, less one), and a cleared index leaves
  // all of them, which the next entries reuse only when they pass the same
  // sizes. A packed arena has to grow by half again before the next pack.
  bool worth_packing() const { return slots_->size() >= kPackFrom && free_slots_ * 3 >= slots_->size(); }
  // Takes `packed` as the slots, with no block free: the caller has moved
  // every live block into it, each at its size class.
  void replace_slots(std::vector<RowId> packed);

  static constexpr std::size_t kPackFrom = 4096;

 private:
  Pooled<kShardVecs> slots_;
  // Indexed by the base-2 logarithm of the size class; made on first use,
  // since most arenas (those of small indexes' shards) never free a block
  // and 33 empty lists per shard were a cost of their own.
  std::unique_ptr<std::array<std::vector<BufferIndex>, 33>> free_lists_;
  std::size_t free_slots_ = 0;
};

// An entry's rows: a range, or a block of its shard's arena. A block is
// never empty, so it is told from a range by its bounds alone, stored the
// other way round (a_ > b_): without a flag the entry is 8 bytes where it
// had been 12, and a value index's entries (a value and its rows) 12 where
// they had been 16, a tenth of a term-encoded saturation's indexes.
class EntrySubset {
 public:
  EntrySubset() : a_(0), b_(0) {}
  static EntrySubset range(RowRange r) { return EntrySubset(r.start().raw(), r.end().raw()); }

  bool is_buffered() const { return a_ > b_; }
  RowRange as_range() const { return RowRange(RowId(a_), RowId(b_)); }
  BufferedVec as_buffered() const { return {BufferIndex(b_), BufferIndex(a_)}; }

  SubsetView view(const SubsetArena& arena) const {
    if (is_buffered()) return arena.slice(as_buffered());
    return as_range();
  }
  // Appends one offset, not below the last.
  void push(RowId row, SubsetArena& arena);
  // push of each row of `rows` in turn.
  void push_range(RowRange rows, SubsetArena& arena);
  // The number of rows.
  std::size_t size() const { return is_buffered() ? a_ - b_ : b_ - a_; }
  // Appends a buffered entry's block, at its size class, to `packed` (the
  // slots of a packed arena) and names it there.
  void pack_into(const SubsetArena& arena, std::vector<RowId>& packed);

 private:
  EntrySubset(std::uint32_t a, std::uint32_t b) : a_(a), b_(b) {}
  void set_buffered(BufferedVec v) {
    a_ = v.end.raw();
    b_ = v.start.raw();
  }

  // A range [a_, b_), or the block [b_, a_) of the arena.
  std::uint32_t a_;
  std::uint32_t b_;
};
static_assert(sizeof(EntrySubset) == 8);

}  // namespace sarvik
