// The unbounded scan every wrapper shares, and the buffered refresh of a
// one-column index for kinds without a loop of their own.
#include "sarvik/core-relations/wrapped_table.h"

#include <limits>

#include "sarvik/core-relations/maintained_index.h"

namespace sarvik {

IdTaggedRowBuffer TableWrapper::scan(const Table& table, SubsetView subset) const {
  IdTaggedRowBuffer out(table.spec().arity());
  if (scan_bounded(table, subset, 0, std::numeric_limits<std::size_t>::max(), out)) {
    throw corvane::InternalError("an unbounded scan did not finish in one call");
  }
  return out;
}

void TableWrapper::add_to_value_index(const Table& table, SubsetView subset, ColumnId col, ValueIndex& index) const {
  IdTaggedRowBuffer rows(1);
  const ColumnId cols[1] = {col};
  Offset at = 0;
  while (true) {
    rows.clear();
    std::optional<Offset> next = scan_project(table, subset, cols, at, kIndexScanBatch, {}, rows);
    index.add_tagged_rows(rows);
    if (!next) return;
    at = *next;
  }
}

Subset recent_updates(DenseIdMap<TableId, TableVersion>& seen, TableId id, const WrappedTable& table) {
  const TableVersion v = table->version();
  const TableVersion* last = seen.get(id);
  Subset updates = last && last->major == v.major ? table->updates_since(last->minor.index()) : table->all();
  seen.insert(id, v);
  return updates;
}

}  // namespace sarvik
