// Row buffers over pooled value vectors.
#include "sarvik/core-relations/row_buffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "support/huge_pages.h"

namespace sarvik {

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
