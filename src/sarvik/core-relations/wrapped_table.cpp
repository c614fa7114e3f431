// The unbounded scan every wrapper shares, and the one-column refresh of
// kinds without a loop of their own, which leaves it to the caller.
#include "sarvik/core-relations/wrapped_table.h"

#include <limits>

namespace sarvik {

IdTaggedRowBuffer TableWrapper::scan(const Table& table, SubsetView subset) const {
  IdTaggedRowBuffer out(table.spec().arity());
  if (scan_bounded(table, subset, 0, std::numeric_limits<std::size_t>::max(), out)) {
    throw corvane::InternalError("an unbounded scan did not finish in one call");
  }
  return out;
}

bool TableWrapper::add_to_value_index(const Table&, SubsetView, ColumnId, ValueIndex&) const { return false; }

Subset recent_updates(DenseIdMap<TableId, TableVersion>& seen, TableId id, const WrappedTable& table) {
  const TableVersion v = table->version();
  const TableVersion* last = seen.get(id);
  Subset updates = last && last->major == v.major ? table->updates_since(last->minor.index()) : table->all();
  seen.insert(id, v);
  return updates;
}

}  // namespace sarvik
