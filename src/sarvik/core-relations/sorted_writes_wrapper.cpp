// Scans of the sorted-writes table, reading rows in place from its row
// store.
#include "sarvik/core-relations/sorted_writes_wrapper.h"

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include <optional>
#include <utility>

#include "sarvik/core-relations/prefetch.h"

namespace sarvik {

const SortedWritesTable& as_sorted_writes(const Table& table) {
  if (table.type_id() != SortedWritesTable::kKind) {
    throw corvane::InternalError("a sorted-writes table's wrapper was given a table of another kind");
  }
  return static_cast<const SortedWritesTable&>(table);
}

namespace {

// Files the live rows of `subset` under their values in `col`, in row
// order. A dense subset's rows of one value in a row go in as one range:
// each iteration's rule set refreshes the index of the subsumed flag its
// atoms ask to be 0, a column of one value almost throughout, and filing
// every new row on its own had cost a closure over 100 chains of 100
// about 3 ms of serial work, at every thread count.
void add_by_runs(const SortedWritesTable& t, SubsetView subset, ColumnId col, ValueRunAdder& adder) {
  if (!subset.is_dense()) {
    t.scan_generic(subset, [&](RowId row, std::span<const Value> values) { adder.add(values[col.index()], row); });
    return;
  }
  t.check_bound(subset);
  const RowRange range = subset.range();
  if (range.empty()) return;
  const std::size_t n = t.n_columns();
  const std::size_t c = col.index();
  const Value* row = t.data().raw().data() + range.start().index() * n;
  std::optional<std::pair<Value, std::size_t>> run;  // its value and first row
  auto flush = [&](std::size_t end) {
    if (run) adder.add_range(run->first, RowRange(RowId::from_usize(run->second), RowId::from_usize(end)));
    run.reset();
  };
  for (std::size_t i = range.start().index(); i < range.end().index(); ++i, row += n) {
    if (row[0] == kStale) {
      flush(i);
      continue;
    }
    if (run && run->first == row[c]) continue;
    flush(i);
    run.emplace(row[c], i);
  }
  flush(range.end().index());
}

}  // namespace

WrappedTable wrap_sorted_writes(std::unique_ptr<SortedWritesTable> table) {
  return WrappedTable(std::move(table), std::make_unique<SortedWritesWrapper>());
}

std::optional<Offset> SortedWritesWrapper::scan_bounded(const Table& table, SubsetView subset, Offset start,
                                                        std::size_t n, IdTaggedRowBuffer& out) const {
  const RowStore& data = as_sorted_writes(table).data();
  auto [more, resume] = subset.for_each_from(start, n, [&](RowId row) {
    std::span<const Value> values = data.get_row(row);
    if (values[0] != kStale) out.add_row(row, values);
  });
  if (!more) return std::nullopt;
  return resume;
}

ValueIndex SortedWritesWrapper::build_value_index(const Table& table, SubsetView subset, ColumnId col) const {
  const SortedWritesTable& t = as_sorted_writes(table);
  if (col.index() >= t.n_columns()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", col, t.n_columns()));
  }
  ValueIndex index = ValueIndex::for_rows(subset.size());
  // The rows come in ascending order, so a run of one value joins its
  // entry without hashing the value and finding the entry again.
  ValueRunAdder adder(index, subset.size());
  add_by_runs(t, subset, col, adder);
  return index;
}

bool SortedWritesWrapper::add_to_value_index(const Table& table, SubsetView subset, ColumnId col,
                                             ValueIndex& index) const {
  const SortedWritesTable& t = as_sorted_writes(table);
  if (col.index() >= t.n_columns()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", col, t.n_columns()));
  }
  // Read in place: projecting each row into a buffer first had cost more
  // than filing it.
  ValueRunAdder adder(index, subset.size());
  add_by_runs(t, subset, col, adder);
  return true;
}

KeyTupleIndex SortedWritesWrapper::build_key_index(const Table& table, SubsetView subset,
                                                   std::span<const ColumnId> cols) const {
  const SortedWritesTable& t = as_sorted_writes(table);
  KeyTupleIndex index(cols.size());
  for (ColumnId c : cols) {
    if (c.index() >= t.n_columns()) {
      throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", c, t.n_columns()));
    }
  }
  absl::InlinedVector<Value, 8> key(cols.size());
  t.scan_generic(subset, [&](RowId row, std::span<const Value> values) {
    for (std::size_t i = 0; i < cols.size(); ++i) key[i] = values[cols[i].index()];
    index.add_row(key, row);
  });
  return index;
}

std::optional<Offset> SortedWritesWrapper::scan_project(const Table& table, SubsetView subset,
                                                        std::span<const ColumnId> cols, Offset start, std::size_t n,
                                                        std::span<const ScanConstraint> cs,
                                                        IdTaggedRowBuffer& out) const {
  if (cols.empty()) return std::nullopt;
  const SortedWritesTable& t = as_sorted_writes(table);
  for (ColumnId c : cols) {
    if (c.index() >= t.n_columns()) {
      throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", c, t.n_columns()));
    }
  }
  const RowStore& data = t.data();
  absl::InlinedVector<Value, 8> projected(cols.size());
  // A listed subset (an index's rows of one value) names rows scattered
  // over the store: each is loaded some rows before it is read, as the
  // hardware does for a range.
  const std::span<const RowId> listed = subset.is_dense() ? std::span<const RowId>() : subset.sorted();
  std::size_t at = start;
  auto [more, resume] = subset.for_each_from(start, n, [&](RowId row) {
    if (const std::size_t ahead = at++ + kPrefetchRowsAhead; ahead < listed.size()) {
      const std::size_t index = listed[ahead].index();
      if (index < data.size()) prefetch_read(data.raw().data() + index * t.n_columns());
    }
    if (!t.row_passes(row, cs)) return;
    std::span<const Value> values = data.get_row(row);
    for (std::size_t i = 0; i < cols.size(); ++i) projected[i] = values[cols[i].index()];
    out.add_row(row, projected);
  });
  if (!more) return std::nullopt;
  return resume;
}

}  // namespace sarvik
