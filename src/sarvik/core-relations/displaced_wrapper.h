// The bulk loops of the union-find table over its computed rows.
#pragma once

#include "sarvik/core-relations/action/batch_lookup.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {

// Declares the checked downcast to the union-find table, the wrapper whose scans and index builds
// rely on it, and the function that pairs such a table with its wrapper.
const DisplacedTable& as_displaced(const Table& table);

// Adds no fields of its own: the table arrives as an argument of each call, and `as_displaced`,
// also handed to the base as a template argument, throws for another kind.
class DisplacedWrapper final : public BatchLookupWrapper<DisplacedTable, as_displaced> {
 public:
  std::unique_ptr<TableWrapper> dyn_clone() const override { return std::make_unique<DisplacedWrapper>(); }
  std::optional<Offset> scan_bounded(const Table& table, SubsetView subset, Offset start, std::size_t n,
                                     IdTaggedRowBuffer& out) const override;
  ValueIndex build_value_index(const Table& table, SubsetView subset, ColumnId col) const override;
  KeyTupleIndex build_key_index(const Table& table, SubsetView subset, std::span<const ColumnId> cols) const override;
  std::optional<Offset> scan_project(const Table& table, SubsetView subset, std::span<const ColumnId> cols,
                                     Offset start, std::size_t n, std::span<const ScanConstraint> cs,
                                     IdTaggedRowBuffer& out) const override;
};

// Takes ownership of the table and gives it a new wrapper.
WrappedTable wrap_displaced(std::unique_ptr<DisplacedTable> table);

}  // namespace sarvik
