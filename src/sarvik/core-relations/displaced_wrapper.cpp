// Scans and index builds of the union-find table, over rows computed from
// its displaced list and union-find.
#include "sarvik/core-relations/displaced_wrapper.h"

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

namespace sarvik {
namespace displaced_wrapper_detail {

// Scans and index builds get the concrete table through `as_displaced`, then walk a subset with
// `for_each_from`, assembling each row by `row_at`. Scans go in chunks: they return the offset at
// which the next call resumes, or nothing once the subset is exhausted. Index builds cover the
// whole subset in one call, after checking that the columns and row bounds lie within the table.
void check_columns(const DisplacedTable& t, std::span<const ColumnId> cols) {
  for (ColumnId c : cols) {
    if (c.index() >= t.arity()) {
      throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the union-find table", c, t.arity()));
    }
  }
}

// The end is exclusive: with 5 rows, a subset spanning [2, 5) passes and [2, 6) throws. A subset
// without bounds passes.
void check_subset_bound(const DisplacedTable& t, SubsetView subset) {
  std::optional<RowRange> bounds = subset.bounds();
  if (bounds && bounds->end().index() > t.len()) {
    throw corvane::InternalError(fmt::format("{} vs. {}", bounds->end().raw(), t.len()));
  }
}

}  // namespace displaced_wrapper_detail

using displaced_wrapper_detail::check_columns;
using displaced_wrapper_detail::check_subset_bound;

const DisplacedTable& as_displaced(const Table& table) {
  if (table.type_id() != DisplacedTable::kKind) {
    throw corvane::InternalError("a union-find table's wrapper was given a table of another kind");
  }
  // The kind check above is what makes this unchecked downcast valid.
  return static_cast<const DisplacedTable&>(table);
}

WrappedTable wrap_displaced(std::unique_ptr<DisplacedTable> table) {
  return WrappedTable(std::move(table), std::make_unique<DisplacedWrapper>());
}

std::optional<Offset> DisplacedWrapper::scan_bounded(const Table& table, SubsetView subset, Offset start, std::size_t n,
                                                     IdTaggedRowBuffer& out) const {
  const DisplacedTable& t = as_displaced(table);
  auto [more, resume] = subset.for_each_from(start, n, [&](RowId row) {
    const std::array<Value, 4> r = t.row_at(row);
    // `row_at` yields four values for either form, so the span drops the reason slot when the
    // table has three columns.
    out.add_row(row, std::span<const Value>(r.data(), t.arity()));
  });
  if (!more) return std::nullopt;
  return resume;
}

std::optional<Offset> DisplacedWrapper::scan_project(const Table& table, SubsetView subset,
                                                     std::span<const ColumnId> cols, Offset start, std::size_t n,
                                                     std::span<const ScanConstraint> cs,
                                                     IdTaggedRowBuffer& out) const {
  if (cols.empty()) return std::nullopt;
  const DisplacedTable& t = as_displaced(table);
  check_columns(t, cols);
  absl::InlinedVector<Value, 8> projected(cols.size());
  // `n` limits the rows visited, not those added, since a row failing a constraint just returns.
  // With n = 4 and two rows failing, two are added; a call may add none and still return an
  // offset, so only an empty result means the end.
  auto [more, resume] = subset.for_each_from(start, n, [&](RowId row) {
    for (const ScanConstraint& c : cs) {
      if (!t.row_matches(c, row)) return;
    }
    std::array<Value, 4> r = t.row_at(row);
    for (std::size_t i = 0; i < cols.size(); ++i) projected[i] = r[cols[i].index()];
    out.add_row(row, projected);
  });
  if (!more) return std::nullopt;
  return resume;
}

ValueIndex DisplacedWrapper::build_value_index(const Table& table, SubsetView subset, ColumnId col) const {
  const DisplacedTable& t = as_displaced(table);
  check_columns(t, {&col, 1});
  check_subset_bound(t, subset);
  ValueIndex index = ValueIndex::for_rows(subset.size());
  // The temporary array lives until the end of this full expression, long enough for `add_row` to
  // read the span. For column 1 the indexed value is the representative at build time, which a
  // later union can change.
  subset.for_each_from(0, subset.size(), [&](RowId row) { index.add_row({&t.row_at(row)[col.index()], 1}, row); });
  return index;
}

KeyTupleIndex DisplacedWrapper::build_key_index(const Table& table, SubsetView subset,
                                                std::span<const ColumnId> cols) const {
  const DisplacedTable& t = as_displaced(table);
  KeyTupleIndex index(cols.size());
  check_columns(t, cols);
  check_subset_bound(t, subset);
  absl::InlinedVector<Value, 8> key(cols.size());
  subset.for_each_from(0, subset.size(), [&](RowId row) {
    std::array<Value, 4> r = t.row_at(row);
    // Key values follow the order of `cols`, not of the table: row (7, 3, 10) with columns {2, 0}
    // gives key (10, 7).
    for (std::size_t i = 0; i < cols.size(); ++i) key[i] = r[cols[i].index()];
    index.add_row(key, row);
  });
  return index;
}

}  // namespace sarvik
