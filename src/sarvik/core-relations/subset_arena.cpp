// Entry subsets and their arena.
#include "sarvik/core-relations/subset_arena.h"

#include <fmt/format.h>

#include <bit>

namespace sarvik {

std::string debug(const BufferedVec& v) { return fmt::format("BufferedVec({}, {})", v.start, v.end); }

std::uint64_t size_class(std::uint64_t n) { return n <= 1 ? 1 : std::bit_ceil(n); }

SubsetArena::SubsetArena(const SubsetArena& other) : slots_(other.slots_), free_slots_(other.free_slots_) {
  if (other.free_lists_) free_lists_ = std::make_unique<std::array<std::vector<BufferIndex>, 33>>(*other.free_lists_);
}

SubsetArena& SubsetArena::operator=(const SubsetArena& other) {
  if (this == &other) return *this;
  SubsetArena copy(other);
  *this = std::move(copy);
  return *this;
}

std::vector<BufferIndex>& SubsetArena::free_list(std::uint64_t n) {
  if (!free_lists_) free_lists_ = std::make_unique<std::array<std::vector<BufferIndex>, 33>>();
  return (*free_lists_)[static_cast<std::size_t>(std::countr_zero(size_class(n)))];
}

BufferIndex SubsetArena::take_block(std::uint64_t n) {
  // Looking for a free block must not make the lists.
  if (free_lists_) {
    std::vector<BufferIndex>& free = free_list(n);
    if (!free.empty()) {
      BufferIndex b = free.back();
      free.pop_back();
      free_slots_ -= size_class(n);
      return b;
    }
  }
  BufferIndex b = BufferIndex::from_usize(slots_->size());
  slots_->resize(slots_->size() + size_class(n), RowId(0xFFFFFFFFu));
  return b;
}

BufferedVec SubsetArena::append(BufferedVec vec, RowId row) {
  const std::size_t s = vec.start.index();
  const std::size_t e = vec.end.index();
  const RowId last = (*slots_)[e - 1];
  if (last.raw() > row.raw()) {
    throw corvane::InternalError(fmt::format("vec={}, row={}, last_elt={}", debug(vec), row, last));
  }
  const std::size_t n = e - s;
  if (std::has_single_bit(n)) {
    BufferIndex b = take_block(n + 1);
    std::vector<RowId>& slots = *slots_;
    std::copy(slots.begin() + static_cast<std::ptrdiff_t>(s), slots.begin() + static_cast<std::ptrdiff_t>(e),
              slots.begin() + static_cast<std::ptrdiff_t>(b.index()));
    slots[b.index() + n] = row;
    release(vec);
    return {b, BufferIndex::from_usize(b.index() + n + 1)};
  }
  (*slots_)[e] = row;
  return {vec.start, BufferIndex::from_usize(e + 1)};
}

void SubsetArena::replace_slots(std::vector<RowId> packed) {
  *slots_ = std::move(packed);
  free_lists_.reset();
  free_slots_ = 0;
}

void EntrySubset::pack_into(const SubsetArena& arena, std::vector<RowId>& packed) {
  if (!is_buffered()) return;
  const std::span<const RowId> rows = arena.slice(as_buffered());
  const std::size_t start = packed.size();
  packed.insert(packed.end(), rows.begin(), rows.end());
  packed.resize(start + size_class(rows.size()), RowId(0xFFFFFFFFu));
  set_buffered({BufferIndex::from_usize(start), BufferIndex::from_usize(start + rows.size())});
}

void EntrySubset::push(RowId row, SubsetArena& arena) {
  if (is_buffered()) {
    set_buffered(arena.append(as_buffered(), row));
    return;
  }
  if (a_ == b_) {
    a_ = row.raw();
    b_ = row.next().raw();
    return;
  }
  if (row.raw() == b_) {
    b_ = row.next().raw();
    return;
  }
  // The range and the row go into one block of their joint size class: a
  // range of a power-of-two length (a single row, most often) had filled a
  // block of its own, moved at once to the next class, and freed it. A row
  // below the range's last is refused by append, as for a block.
  const std::uint64_t c = b_ - a_;
  const bool in_order = std::uint64_t{row.raw()} + 1 >= b_;
  BufferIndex b = arena.take_block(in_order ? c + 1 : c);
  std::vector<RowId>& slots = arena.slots();
  for (std::uint64_t i = 0; i < c; ++i) slots[b.index() + i] = RowId(static_cast<std::uint32_t>(a_ + i));
  const BufferedVec held{b, BufferIndex::from_usize(b.index() + c)};
  if (!in_order) {
    set_buffered(arena.append(held, row));
    return;
  }
  slots[b.index() + c] = row;
  set_buffered({b, BufferIndex::from_usize(b.index() + c + 1)});
}

void EntrySubset::push_range(RowRange rows, SubsetArena& arena) {
  if (rows.empty()) return;
  // A range that continues this one (or starts it) only moves its end.
  if (!is_buffered() && (a_ == b_ || rows.start().raw() == b_)) {
    if (a_ == b_) a_ = rows.start().raw();
    b_ = rows.end().raw();
    return;
  }
  for (std::uint32_t r = rows.start().raw(); r < rows.end().raw(); ++r) push(RowId(r), arena);
}

}  // namespace sarvik
