// RebuildRows: what the incremental rebuild keeps of a sorted-writes table
// between rebuilds, to find the rows under the ids displaced since the last
// one, either through a rebuild index or by a scan of every row against
// the displaced ids.
//
// An incremental rebuild reports a change for an id listed under a row it
// has seen live, even when that row has gone stale since (its first column
// overwritten). So a row counts from the first rebuild that finds it live
// to the next renumbering, whichever way that rebuild finds rows: `first`
// holds each counted row's first column, which is all that going stale
// takes from a row, and kStale for a row already stale at the first
// rebuild after it was added. A scan reads a counted row with that first
// column and lists the same rows, in the same order, as the index would.
// The index, refreshed only when a rebuild uses it, takes the live rows
// added since its last refresh; `stale_values` holds the values of the
// counted rows among them that went stale in between, which the index
// would have listed had it been refreshed at every rebuild.
#pragma once

#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sarvik/core-relations/maintained_index.h"

namespace sarvik {

struct RebuildRows {
  explicit RebuildRows(std::vector<ColumnId> columns) : index(std::move(columns)) {}

  // The table's major version `first` describes.
  std::uint64_t major = 0;
  std::vector<Value> first;
  MaintainedRebuildIndex index;
  // Raw values, asked only whether they hold an id.
  absl::flat_hash_set<std::uint32_t> stale_values;
  // The rows scanned since the index was last used.
  std::size_t scanned = 0;
};

}  // namespace sarvik
