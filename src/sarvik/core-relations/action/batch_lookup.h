// The batch lookups of both table kinds, written once over the concrete
// table type so that the per-row key lookup is a direct call: each live
// row's key (built from the key entries) is looked up, and the value of the
// requested column becomes the row's slot in a new column of the batch.
#pragma once

#include <span>

#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {

// A row whose key has no row gets the stale marker and is killed.
template <bool General = false, class T>
void lookup_column(const T& table, Mask& mask, Bindings& bindings, std::span<const QueryEntry> key, ColumnId col,
                   Variable dst) {
  const BatchOperands ops = operands_from_entries(key, bindings);
  Pooled<kValueVecs> out;
  out->reserve(mask.size());
  BasicMaskedBatch<General>(mask, ops).map_column(
      *out, [&](std::size_t, std::span<const Value> k) { return table.lookup(k, col); });
  bindings.insert(dst, *out);
}

// A row whose key has no row gets the default's value at the row and stays
// live; dead rows still get the stale marker.
template <bool General = false, class T>
void lookup_column_with_default(const T& table, Mask& mask, Bindings& bindings, std::span<const QueryEntry> key,
                                ColumnId col, const QueryEntry& fallback, Variable dst) {
  const BatchOperands ops = operands_from_entries(key, bindings);
  const BatchOperand fb = operands_from_entries(std::span<const QueryEntry>(&fallback, 1), bindings)[0];
  masked_batch_detail::check_columns(std::span<const BatchOperand>(&fb, 1), mask.size());
  Pooled<kValueVecs> out;
  out->reserve(mask.size());
  BasicMaskedBatch<General>(mask, ops).map_column(*out, [&](std::size_t i, std::span<const Value> k) {
    std::optional<Value> found = table.lookup(k, col);
    return found ? found : std::optional<Value>(fb.at(i));
  });
  bindings.insert(dst, *out);
}

// The two batch-lookup slots of the wrapper of table kind T, which `as_kind`
// finds behind the table interface.
template <class T, const T& (*as_kind)(const Table&)>
class BatchLookupWrapper : public TableWrapper {
 public:
  void lookup_batch(const Table& table, Mask& mask, Bindings& bindings, std::span<const QueryEntry> key, ColumnId col,
                    Variable dst) const final {
    lookup_column(as_kind(table), mask, bindings, key, col, dst);
  }
  void lookup_batch_with_default(const Table& table, Mask& mask, Bindings& bindings, std::span<const QueryEntry> key,
                                 ColumnId col, const QueryEntry& fallback, Variable dst) const final {
    lookup_column_with_default(as_kind(table), mask, bindings, key, col, fallback, dst);
  }
};

}  // namespace sarvik
