// MaintainedIndex: a hash index that follows its table. A refresh does
// nothing when the table's version is unchanged, adds only the rows
// appended since when the table merely grew, and clears and rebuilds from
// every row when the table renumbered its rows (a new major version).
// Refreshes of more than 20000 rows build on the index-build pool in two
// phases (partition the scanned batches by shard, then fill each shard
// from its batches in row order), which gives every key the same rows in
// the same order as the sequential build.
#pragma once

#include <vector>

#include "sarvik/core-relations/hash_index.h"
#include "sarvik/core-relations/rebuild_index.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {

// An index refresh goes to the build pool above this many rows.
inline constexpr std::size_t kIndexParallelThreshold = 20000;
// Subset positions per scan of a refresh.
inline constexpr std::size_t kIndexScanBatch = 1024;

template <class Index>
class MaintainedIndex {
 public:
  // For a KeyTupleIndex the key columns in key order; for a ValueIndex or
  // a RebuildIndex the indexed columns.
  explicit MaintainedIndex(std::vector<ColumnId> key_columns);

  void refresh(const WrappedTable& table) { refresh(table.table(), table.wrapper()); }
  void refresh(const Table& table, const TableWrapper& wrapper);

  const Index& index() const { return index_; }
  const std::vector<ColumnId>& key_columns() const { return key_columns_; }
  const TableVersion& version() const { return version_; }

 private:
  void build_sequential(const Table& table, const TableWrapper& wrapper, SubsetView subset);
  void build_parallel(const Table& table, const TableWrapper& wrapper, SubsetView subset);

  std::vector<ColumnId> key_columns_;
  Index index_;
  TableVersion version_;
};

using MaintainedKeyIndex = MaintainedIndex<KeyTupleIndex>;
using MaintainedValueIndex = MaintainedIndex<ValueIndex>;
using MaintainedRebuildIndex = MaintainedIndex<RebuildIndex>;

extern template class MaintainedIndex<KeyTupleIndex>;
extern template class MaintainedIndex<ValueIndex>;
extern template class MaintainedIndex<RebuildIndex>;

}  // namespace sarvik
