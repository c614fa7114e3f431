// WrappedTable: a table with its TableWrapper, a stateless object of the
// table's own kind that runs the hot bulk loops (bounded scans, projections)
// on the concrete table, so that per-row work makes no virtual call. The
// database holds one per declared table.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "sarvik/core-relations/hash_index.h"
#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/core-relations/table.h"
#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

// The batch of a rule action and its mask of live positions
// (action/bindings.h, action/mask.h), and an instruction's operand, a
// variable or a constant (action/instr.h).
class Bindings;
class Mask;
struct QueryEntry;

class TableWrapper {
 public:
  virtual ~TableWrapper() = default;
  virtual std::unique_ptr<TableWrapper> dyn_clone() const = 0;
  // Appends the live rows at subset positions [start, start + n) with their
  // RowIds; the position to resume from, or none when the subset is done.
  virtual std::optional<Offset> scan_bounded(const Table& table, SubsetView subset, Offset start, std::size_t n,
                                             IdTaggedRowBuffer& out) const = 0;
  // The live rows of the subset under their values in `col`; faults with
  // "<bound> vs. <rows>" when the subset reaches beyond the table.
  virtual ValueIndex build_value_index(const Table& table, SubsetView subset, ColumnId col) const = 0;
  // Adds the live rows of the subset, an ascending stretch of rows past
  // every row the index holds, to `index` under their values in `col`, in
  // subset order: the refresh of a maintained one-column index. False, with
  // `index` untouched, for kinds without a loop of their own: the refresh
  // then projects the column through its buffered scan.
  virtual bool add_to_value_index(const Table& table, SubsetView subset, ColumnId col, ValueIndex& index) const;
  // The live rows of the subset under the tuple of the listed columns.
  virtual KeyTupleIndex build_key_index(const Table& table, SubsetView subset,
                                        std::span<const ColumnId> cols) const = 0;
  // As scan_bounded, keeping only rows that satisfy every constraint and
  // only the listed columns, in list order.
  virtual std::optional<Offset> scan_project(const Table& table, SubsetView subset, std::span<const ColumnId> cols,
                                             Offset start, std::size_t n, std::span<const ScanConstraint> cs,
                                             IdTaggedRowBuffer& out) const = 0;
  // Every live row of the subset.
  IdTaggedRowBuffer scan(const Table& table, SubsetView subset) const;
  // For each live position of the batch, the value in `col` of the row
  // under the key built from `key`, bound in the batch as `dst`; a position
  // whose key has no row gets the stale marker and leaves the mask.
  virtual void lookup_batch(const Table& table, Mask& mask, Bindings& bindings, std::span<const QueryEntry> key,
                            ColumnId col, Variable dst) const = 0;
  // As lookup_batch, but a key without a row gives the default's value at
  // that position and the mask stays as it is.
  virtual void lookup_batch_with_default(const Table& table, Mask& mask, Bindings& bindings,
                                         std::span<const QueryEntry> key, ColumnId col, const QueryEntry& fallback,
                                         Variable dst) const = 0;
};

class WrappedTable {
 public:
  WrappedTable(std::unique_ptr<Table> table, std::unique_ptr<TableWrapper> wrapper)
      : table_(std::move(table)), wrapper_(std::move(wrapper)) {}
  WrappedTable(const WrappedTable& other) : table_(other.table_->dyn_clone()), wrapper_(other.wrapper_->dyn_clone()) {}
  WrappedTable& operator=(const WrappedTable& other) {
    if (this != &other) *this = WrappedTable(other);
    return *this;
  }
  WrappedTable(WrappedTable&&) noexcept = default;
  WrappedTable& operator=(WrappedTable&&) noexcept = default;
  // A copy whose table leaves out its staged writes where it can
  // (Table::clone_without_staged_writes).
  WrappedTable copy_without_staged_writes() const {
    return WrappedTable(table_->clone_without_staged_writes(), wrapper_->dyn_clone());
  }

  Table& table() { return *table_; }
  const Table& table() const { return *table_; }
  Table* operator->() { return table_.get(); }
  const Table* operator->() const { return table_.get(); }
  const TableWrapper& wrapper() const { return *wrapper_; }

  std::optional<Offset> scan_bounded(SubsetView subset, Offset start, std::size_t n, IdTaggedRowBuffer& out) const {
    return wrapper_->scan_bounded(*table_, subset, start, n, out);
  }
  std::optional<Offset> scan_project(SubsetView subset, std::span<const ColumnId> cols, Offset start, std::size_t n,
                                     std::span<const ScanConstraint> cs, IdTaggedRowBuffer& out) const {
    return wrapper_->scan_project(*table_, subset, cols, start, n, cs, out);
  }
  IdTaggedRowBuffer scan(SubsetView subset) const { return wrapper_->scan(*table_, subset); }
  ValueIndex build_value_index(SubsetView subset, ColumnId col) const {
    return wrapper_->build_value_index(*table_, subset, col);
  }
  KeyTupleIndex build_key_index(SubsetView subset, std::span<const ColumnId> cols) const {
    return wrapper_->build_key_index(*table_, subset, cols);
  }
  void lookup_batch(Mask& mask, Bindings& bindings, std::span<const QueryEntry> key, ColumnId col, Variable dst) const {
    wrapper_->lookup_batch(*table_, mask, bindings, key, col, dst);
  }
  void lookup_batch_with_default(Mask& mask, Bindings& bindings, std::span<const QueryEntry> key, ColumnId col,
                                 const QueryEntry& fallback, Variable dst) const {
    wrapper_->lookup_batch_with_default(*table_, mask, bindings, key, col, fallback, dst);
  }

 private:
  std::unique_ptr<Table> table_;
  std::unique_ptr<TableWrapper> wrapper_;
};

// The rows of `table` written since the version recorded under `id` in
// `seen`, or all its rows when none is recorded or the table's major
// version moved on; records the current version.
Subset recent_updates(DenseIdMap<TableId, TableVersion>& seen, TableId id, const WrappedTable& table);

}  // namespace sarvik
