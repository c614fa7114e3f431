// The operations every table kind shares: filters through the kind's row
// test, and the split of a query atom's constraints.
#include "sarvik/core-relations/table.h"

namespace sarvik {

Subset Table::keep_live(Subset subset) const {
  if (!may_hold_stale_rows()) return subset;
  // With no constraints given, row_passes tests liveness alone.
  subset.retain([&](RowId row) { return row_passes(row, {}); });
  return subset;
}

Subset Table::filter(Subset subset, const ScanConstraint& c) const {
  subset.retain([&](RowId row) { return row_passes(row, std::span<const ScanConstraint>(&c, 1)); });
  return subset;
}

// Each pass also drops stale rows, and later constraints visit only the rows left; an empty `cs`
// returns the subset untouched, stale rows included.
Subset Table::filter_all(Subset subset, std::span<const ScanConstraint> cs) const {
  for (const ScanConstraint& c : cs) subset = filter(std::move(subset), c);
  return subset;
}

// A kind whose merges_alone() returns true must override this.
void Table::seal_staged_writes() {
  throw corvane::InternalError("a table whose merge reaches other tables cannot seal its staged writes");
}

// Nothing here tests liveness, so the rows returned may include stale ones. From a split base of
// 100, a constraint answered with rows [40, 100) leaves 40 to 99.
ConstraintSplit Table::split_constraints(std::span<const ScanConstraint> cs) const {
  Pooled<kConstraintVecs> fast;
  Pooled<kConstraintVecs> slow;
  Subset running(RowRange(RowId(0), RowId::from_usize(split_base())));
  for (const ScanConstraint& c : cs) {
    std::optional<Subset> rows = constraint_subset(c);
    // An empty subset still counts as an answer and stays fast; only nullopt makes a constraint
    // slow.
    if (!rows) {
      slow->push_back(c);
      continue;
    }
    running.intersect(rows->as_view());
    fast->push_back(c);
  }
  return {std::move(fast), std::move(running), std::move(slow)};
}

}  // namespace sarvik
