// RowStore: the rows of a table, of one fixed arity, back to back in one
// array that grows by moving its pages rather than by copying its rows
// (`RemappedArray`). A table's store grows in many merges of a saturation:
// as a vector it copied every stored row into fresh storage, zero-filled
// the room for the new rows on the merging thread and held both copies at
// once, while the pool waited on it. New rows are left unwritten: whoever
// appends them writes every value before anyone reads it. The store takes
// ordinary pages (PageAdvice::kSmall): its growth faults in every page
// once, and fresh huge pages had made that the largest cost of a proof
// run's merges.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/union-find/remapped_array.h"

namespace sarvik {

class RowStore {
 public:
  // Faults with "attempting to create a row batch with no columns".
  explicit RowStore(std::size_t n_columns);

  std::size_t arity() const { return n_columns_; }
  std::size_t size() const { return n_rows_; }
  bool empty() const { return n_rows_ == 0; }

  // Appends a row of exactly `arity()` values and returns its RowId; faults
  // with "attempting to add a row with mismatched arity to table". Inline:
  // a serial merge adds its rows one by one, and as a call each row had
  // cost its spans saved and restored around it.
  [[gnu::always_inline]] RowId add_row(std::span<const Value> row) {
    if (row.size() != n_columns_) [[unlikely]] fault_arity();
    const RowId id = RowId::from_usize(n_rows_);
    const std::size_t used = values_.size();
    if (values_.capacity() - used < n_columns_) [[unlikely]] grow(used + n_columns_);
    std::copy(row.begin(), row.end(), values_.data() + used);
    values_.resize(used + n_columns_);
    ++n_rows_;
    return id;
  }

  // Faults with "... is beyond the ... rows of a row buffer".
  std::span<const Value> get_row(RowId row) const {
    if (row.index() >= n_rows_) [[unlikely]] fault_beyond(row);
    return {values_.data() + row.index() * n_columns_, n_columns_};
  }
  std::span<Value> get_row_mut(RowId row) {
    if (row.index() >= n_rows_) [[unlikely]] fault_beyond(row);
    return {values_.data() + row.index() * n_columns_, n_columns_};
  }
  void set_stale(RowId row) { get_row_mut(row)[0] = kStale; }

  // Appends n rows left unwritten and returns their values, which the
  // caller fills in place (parallel fills write disjoint rows) before any
  // row of the store is read again. With threads to spare their pages are
  // faulted in first, for the pool's fill.
  std::span<Value> append_rows(std::size_t n);
  // Room for n more rows at once, at least doubling the room, so that a
  // run of appends moves the store once at most.
  void reserve_rows(std::size_t n);

  // Empties the store, keeping its storage.
  void clear() {
    values_.clear();
    n_rows_ = 0;
  }

  const RemappedArray<Value>& raw() const { return values_; }
  RemappedArray<Value>& raw_mut() { return values_; }

  // The rows in RowId order, stale rows included.
  template <class F>
  void for_each(F&& visit) const {
    for (std::size_t i = 0; i < n_rows_; ++i) visit(std::span<const Value>(values_.data() + i * n_columns_, n_columns_));
  }

 private:
  // Room for `values` values, at least twice the present room.
  void grow(std::size_t values);
  [[noreturn]] void fault_beyond(RowId row) const;
  [[noreturn]] static void fault_arity();

  RemappedArray<Value> values_;
  std::size_t n_columns_;
  std::size_t n_rows_ = 0;
};

}  // namespace sarvik
