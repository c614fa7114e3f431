// RebuildRows: what the incremental rebuild keeps of a sorted-writes table
// between rebuilds, to find the rows under the ids displaced since the last
// one, either through a rebuild index or by a scan of every row against
// the displaced ids.
//
// An incremental rebuild reports a change for an id listed under a row it
// has seen live, even when that row has gone stale since (its first column
// overwritten). So a row counts from the first rebuild that finds it live
// to the next renumbering, whichever way that rebuild finds rows: the rows
// below `counted` have been seen, and a row still live has the first
// column it was seen with. Going stale takes only that column from a row,
// so the merges record it for each counted row they make stale
// (`went_stale`); a row already stale when first seen never counts, and
// has no record. A scan reads a counted row's first column from the store
// or, for a stale row, from its record, and lists the same rows, in the
// same order, as the index would. Most rows never go stale before a
// renumbering: a copy of every row's first column had cost each table four
// bytes a row. The index, refreshed only when a rebuild uses it, takes the
// live rows added since its last refresh; `stale_values` holds the values
// of the counted rows among them that went stale in between, which the
// index would have listed had it been refreshed at every rebuild.
#pragma once

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sarvik/core-relations/maintained_index.h"

namespace sarvik {

// A counted row that went stale, with the first column it was counted with.
struct StaleRow {
  RowId row;
  Value first;
};

struct RebuildRows {
  explicit RebuildRows(std::vector<ColumnId> columns) : index(std::move(columns)) {}

  // Whether a merge making `row` stale now must record its first column.
  bool counts(std::uint64_t table_major, RowId row) const { return major == table_major && row.index() < counted; }

  // The records in row order (each row goes stale once). Only the records
  // added since the last sort are sorted, then merged into the ones before:
  // the records pile up until the next renumbering, and sorting them all
  // again at every rebuild of a term-encoded saturation, whose view and
  // union-find rows go stale by the hundred thousand, had been a few
  // percent of its time.
  void sort_went_stale() {
    if (sorted_rows == went_stale.size()) return;
    auto by_row = [](const StaleRow& a, const StaleRow& b) { return a.row < b.row; };
    const auto added = went_stale.begin() + static_cast<std::ptrdiff_t>(sorted_rows);
    std::sort(added, went_stale.end(), by_row);
    std::inplace_merge(went_stale.begin(), added, went_stale.end(), by_row);
    sorted_rows = went_stale.size();
  }
  void add_went_stale(const std::vector<StaleRow>& rows) {
    went_stale.insert(went_stale.end(), rows.begin(), rows.end());
  }
  void clear_went_stale() {
    std::vector<StaleRow>().swap(went_stale);
    sorted_rows = 0;
  }

  // The table's major version the records describe.
  std::uint64_t major = 0;
  std::size_t counted = 0;
  std::vector<StaleRow> went_stale;
  // The leading records that are in row order.
  std::size_t sorted_rows = 0;
  MaintainedRebuildIndex index;
  // Raw values, asked only whether they hold an id.
  absl::flat_hash_set<std::uint32_t> stale_values;
  // The rows scanned since the index was last used.
  std::size_t scanned = 0;
  // The largest value a scan reads in each whole chunk of scanned rows
  // (counted rows' rebuild columns, a stale row's first from its record),
  // in the numbering of `major`.
  std::vector<std::uint32_t> chunk_max;
};

}  // namespace sarvik
