// The bulk loops of the sorted-writes table, run on the concrete table:
// bounded scans and projecting scans over a subset.
#pragma once

#include "sarvik/core-relations/action/batch_lookup.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {

// The concrete table behind `table`; faults when it is of another kind.
const SortedWritesTable& as_sorted_writes(const Table& table);

class SortedWritesWrapper final : public BatchLookupWrapper<SortedWritesTable, as_sorted_writes> {
 public:
  std::unique_ptr<TableWrapper> dyn_clone() const override { return std::make_unique<SortedWritesWrapper>(); }
  std::optional<Offset> scan_bounded(const Table& table, SubsetView subset, Offset start, std::size_t n,
                                     IdTaggedRowBuffer& out) const override;
  ValueIndex build_value_index(const Table& table, SubsetView subset, ColumnId col) const override;
  bool add_to_value_index(const Table& table, SubsetView subset, ColumnId col, ValueIndex& index) const override;
  KeyTupleIndex build_key_index(const Table& table, SubsetView subset, std::span<const ColumnId> cols) const override;
  std::optional<Offset> scan_project(const Table& table, SubsetView subset, std::span<const ColumnId> cols,
                                     Offset start, std::size_t n, std::span<const ScanConstraint> cs,
                                     IdTaggedRowBuffer& out) const override;
};

// A sorted-writes table with its wrapper.
WrappedTable wrap_sorted_writes(std::unique_ptr<SortedWritesTable> table);

}  // namespace sarvik
