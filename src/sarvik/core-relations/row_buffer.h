// RowBuffer: a batch of rows of one fixed arity stored back to back in one
// pooled vector of values (scan results, staged inserts, rows to re-insert
// after a rebuild). IdTaggedRowBuffer adds after each row the RowId it has
// in the table it was read from.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/pool.h"

namespace sarvik {

// The stale marker: a stored row whose first value is all ones was removed;
// it keeps its RowId until its table compacts, and every scan passes it.
inline constexpr Value kStale{0xFFFFFFFFu};

class RowBuffer {
 public:
  // Faults with "attempting to create a row batch with no columns".
  explicit RowBuffer(std::size_t n_columns);

  std::size_t arity() const { return n_columns_; }
  std::size_t size() const { return n_rows_; }
  bool empty() const { return n_rows_ == 0; }

  // Appends a row of exactly `arity()` values and returns its RowId; faults
  // with "attempting to add a row with mismatched arity to table". Inline:
  // staging and merges add their rows one by one, and the call around the
  // copy of a row of three or four values had cost a fifth of it.
  [[gnu::flatten]] RowId add_row(std::span<const Value> row) {
    if (row.size() != n_columns_) [[unlikely]] fault_arity();
    const RowId id = RowId::from_usize(n_rows_);
    std::vector<Value>& values = start_row();
    for (const Value v : row) append_reserved(values, v);
    ++n_rows_;
    return id;
  }

  // Fault with "... is beyond the ... rows of a row buffer". Inline: a
  // merge reads every staged row and the rows its probes meet through them.
  std::span<const Value> get_row(RowId row) const {
    if (row.index() >= n_rows_) fault_beyond(row);
    return {values_->data() + row.index() * n_columns_, n_columns_};
  }
  std::span<Value> get_row_mut(RowId row) {
    if (row.index() >= n_rows_) fault_beyond(row);
    return {values_->data() + row.index() * n_columns_, n_columns_};
  }
  void set_stale(RowId row) { get_row_mut(row)[0] = kStale; }

  // Appends a row of `arity() - 1` values followed by `last`, as the
  // id-tagged buffers store a row and its source.
  RowId add_row_then(std::span<const Value> row, Value last);

  // Appends whole rows given back to back; `reserve_rows` makes room for n
  // more rows at once, so that a run of appends moves the stored rows once
  // at most.
  void append_values(std::span<const Value> values);
  void reserve_rows(std::size_t n);

  // Empties the buffer, keeping its storage.
  void clear();
  // Empties the buffer and frees its storage outright, not into the pool
  // of the calling thread: for a worker dropping the buffers of another
  // thread's merge.
  void free_storage() noexcept;

  // Takes over `values` (whole rows) as the buffer's contents, as parallel
  // fills hand over a collected vector.
  void set_values(Pooled<kRowVecs> values);

  const std::vector<Value>& raw() const { return *values_; }
  std::vector<Value>& raw_mut() { return *values_; }

  // The rows in RowId order, stale rows included.
  template <class F>
  void for_each(F&& visit) const {
    for (std::size_t i = 0; i < n_rows_; ++i) visit(std::span<const Value>(values_->data() + i * n_columns_, n_columns_));
  }

 private:
  // On the first row: a small vector is exchanged for a larger one the
  // pool may hold.
  void refresh();
  // The values, with room for one more row, which the caller appends.
  std::vector<Value>& start_row() {
    std::vector<Value>& values = *values_;
    if (n_rows_ == 0 || values.capacity() - values.size() < n_columns_) [[unlikely]] make_room();
    return values;
  }
  // start_row's first row of a buffer, or its growth.
  void make_room();
  // Appends a value within the room start_row made: the promise that there
  // is room drops push_back's reallocation from the loop, and with it the
  // reloads of the vector's ends after each value.
  static void append_reserved(std::vector<Value>& values, Value v) {
    if (values.size() == values.capacity()) __builtin_unreachable();
    values.push_back(v);
  }
  [[noreturn]] void fault_beyond(RowId row) const;
  [[noreturn]] static void fault_arity();

  Pooled<kRowVecs> values_;
  std::size_t n_columns_;
  std::size_t n_rows_ = 0;
};

class IdTaggedRowBuffer {
 public:
  // An arity of 0 is valid: each row is then just its RowId.
  explicit IdTaggedRowBuffer(std::size_t arity) : buffer_(arity + 1) {}

  std::size_t arity() const { return buffer_.arity() - 1; }
  std::size_t size() const { return buffer_.size(); }
  bool empty() const { return buffer_.empty(); }

  RowId add_row(RowId source, std::span<const Value> row);
  // The values (without the id) and the source RowId of buffer row `row`.
  std::pair<std::span<const Value>, RowId> get_row(RowId row) const {
    return split_row_last_column(buffer_.get_row(row));
  }
  static std::pair<std::span<const Value>, RowId> split_row_last_column(std::span<const Value> row) {
    return {row.first(row.size() - 1), RowId(row.back().raw())};
  }

  // The values of buffer row `row`, without the id, to rewrite in place.
  std::span<Value> values_mut(RowId row) {
    std::span<Value> all = buffer_.get_row_mut(row);
    return all.first(all.size() - 1);
  }
  void set_stale(RowId row) { buffer_.set_stale(row); }

  void clear() { buffer_.clear(); }
  const RowBuffer& buffer() const { return buffer_; }

  template <class F>
  void for_each(F&& visit) const {
    buffer_.for_each([&](std::span<const Value> row) {
      auto [values, id] = split_row_last_column(row);
      visit(values, id);
    });
  }

 private:
  RowBuffer buffer_;
};

}  // namespace sarvik
