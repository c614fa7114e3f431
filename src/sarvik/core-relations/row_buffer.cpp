// Row buffers over pooled value vectors.
#include "sarvik/core-relations/row_buffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "sarvik/concurrency/worker_pool.h"
#include "support/huge_pages.h"
#include "support/prefault.h"

namespace sarvik {
namespace {

// Faults in [data, data + bytes) on the pool, a 2 MiB-aligned piece (one
// huge page) per chunk, when large: a fresh row store of a merge is tens
// of MiB, and the calling thread's zero fill took every page fault alone.
void populate_on_pool(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kPiece = std::uintptr_t{2} << 20;
  if (bytes < corvane::kHugePageMinBytes || thread_count() < 2) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t end = begin + bytes;
  const std::uintptr_t first = begin & ~(kPiece - 1);
  const std::size_t pieces = (end - first + kPiece - 1) / kPiece;
  parallel_for(pieces, [&](std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo; i < hi; ++i) {
      const std::uintptr_t a = std::max(begin, first + i * kPiece);
      const std::uintptr_t b = std::min(end, first + (i + 1) * kPiece);
      corvane::prefault_for_writing(reinterpret_cast<void*>(a), b - a);
    }
  });
}

}  // namespace

RowBuffer::RowBuffer(std::size_t n_columns) : n_columns_(n_columns) {
  if (n_columns == 0) throw corvane::InternalError("attempting to create a row batch with no columns");
}

void RowBuffer::refresh() {
  values_->clear();
  if (values_->capacity() > 256) return;
  // Only storage the pool already holds is taken. Giving every buffer the
  // pool's least capacity instead doubled the peak memory of a saturation:
  // long-lived buffers (the key tuples of every index shard) hold a row or
  // two for good.
  Pool<kRowVecs>& pool = with_pool_set().pool<kRowVecs>();
  if (pool.stored() == 0) return;
  std::vector<Value> popped = pool.get();
  if (popped.capacity() > 256) values_->swap(popped);
}

[[gnu::noinline]] void RowBuffer::make_room() {
  if (n_rows_ == 0) refresh();
  // Appended value by value: rows are a few values, and a ranged insert
  // or a resize is a call of its own for each.
  std::vector<Value>& values = *values_;
  if (values.capacity() - values.size() < n_columns_) {
    corvane::reserve_advised(values, std::max(2 * values.capacity(), values.size() + n_columns_));
  }
}

// The row's values go in one by one within the room start_row made: with
// start_row's check inline and push_back's reallocation ruled out, a row
// costs its copy and a few checks, where a call to start_row and a
// push_back that reloaded the vector's ends after each value had cost a
// hundred instructions. Flattened, as add_row is, so that push_back is
// inlined (and its reallocation dropped) whatever the rest of the unit
// costs the inliner; the slow paths it calls are kept out of line.
[[gnu::flatten]] RowId RowBuffer::add_row_then(std::span<const Value> row, Value last) {
  if (row.size() + 1 != n_columns_) [[unlikely]] fault_arity();
  const RowId id = RowId::from_usize(n_rows_);
  std::vector<Value>& values = start_row();
  for (const Value v : row) append_reserved(values, v);
  append_reserved(values, last);
  ++n_rows_;
  return id;
}

[[gnu::noinline]] void RowBuffer::fault_beyond(RowId row) const {
  throw corvane::InternalError(fmt::format("{} is beyond the {} rows of a row buffer", row, n_rows_));
}

[[gnu::noinline]] void RowBuffer::fault_arity() {
  throw corvane::InternalError("attempting to add a row with mismatched arity to table");
}

void RowBuffer::reserve_rows(std::size_t n) {
  if (n == 0) return;
  if (n_rows_ == 0) refresh();
  std::vector<Value>& values = *values_;
  const std::size_t needed = values.size() + n * n_columns_;
  // Grown as a vector grows on its own, so that reserving before every
  // merge does not move the rows every time.
  if (needed > values.capacity()) corvane::reserve_advised(values, std::max(2 * values.capacity(), needed));
}

void RowBuffer::append_values(std::span<const Value> values) {
  if (values.empty()) return;
  if (values.size() % n_columns_ != 0) {
    throw corvane::InternalError("attempting to add a row with mismatched arity to table");
  }
  const std::size_t rows = values.size() / n_columns_;
  if (n_rows_ == 0) refresh();
  (void)RowId::from_usize(n_rows_ + rows - 1);
  values_->insert(values_->end(), values.begin(), values.end());
  n_rows_ += rows;
}

std::span<Value> RowBuffer::append_rows(std::size_t n) {
  if (n == 0) return {};
  if (n_rows_ == 0) refresh();
  (void)RowId::from_usize(n_rows_ + n - 1);
  const std::size_t first = values_->size();
  const std::size_t needed = first + n * n_columns_;
  const std::size_t capacity = std::max(2 * values_->capacity(), needed);
  if (needed > values_->capacity() && capacity * sizeof(Value) >= corvane::kHugePageMinBytes && thread_count() > 1) {
    grow_on_pool(capacity, needed);
  } else {
    // The pages the rows will fill (and, in new storage, those the stored
    // rows move to) are faulted in on the pool; never the capacity beyond,
    // which a later merge may not reach.
    if (needed > values_->capacity()) {
      corvane::reserve_advised(*values_, capacity, [&](void* fresh) { populate_on_pool(fresh, needed * sizeof(Value)); });
    } else {
      populate_on_pool(values_->data() + first, (needed - first) * sizeof(Value));
    }
    values_->resize(needed);
  }
  n_rows_ += n;
  return {values_->data() + first, n * n_columns_};
}

void RowBuffer::grow_on_pool(std::size_t capacity, std::size_t size) {
  // Values per chunk of the copy: fixed, so the chunks are the same at
  // every thread count.
  constexpr std::size_t kCopyChunk = std::size_t{1} << 18;
  std::vector<Value> fresh;
  corvane::reserve_advised(fresh, capacity, [&](void* data) { populate_on_pool(data, size * sizeof(Value)); });
  // The zeros are one fill, at memory speed; moving the stored rows in went
  // value by value on the calling thread (a value with a default is no
  // trivial type, so the move did not become a block copy).
  fresh.resize(size);
  const std::vector<Value>& stored = *values_;
  parallel_for(
      stored.size(),
      [&](std::size_t begin, std::size_t end) {
        std::copy(stored.begin() + static_cast<std::ptrdiff_t>(begin), stored.begin() + static_cast<std::ptrdiff_t>(end),
                  fresh.begin() + static_cast<std::ptrdiff_t>(begin));
      },
      kCopyChunk);
  values_->swap(fresh);
}

void RowBuffer::clear() {
  values_->clear();
  n_rows_ = 0;
}

void RowBuffer::free_storage() noexcept {
  std::vector<Value>().swap(*values_);
  n_rows_ = 0;
}

void RowBuffer::set_values(Pooled<kRowVecs> values) {
  if (values->size() % n_columns_ != 0) {
    throw corvane::InternalError("attempting to add a row with mismatched arity to table");
  }
  n_rows_ = values->size() / n_columns_;
  values_ = std::move(values);
}

RowId IdTaggedRowBuffer::add_row(RowId source, std::span<const Value> row) {
  return buffer_.add_row_then(row, Value(source.raw()));
}

}  // namespace sarvik
