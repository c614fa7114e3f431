// The batch lookups of both table kinds, written once over the concrete
// table type so that the per-row key lookup is a direct call: each live
// row's key (built from the key entries) is looked up, and the value of the
// requested column becomes the row's slot in a new column of the batch.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {

namespace batch_lookup_detail {

template <class T>
concept Prefetching = requires(const T& t, std::span<const Value> k) {
  t.prefetch_slot(k);
  t.prefetch_row(k);
};

// Keys longer than this are not prefetched.
inline constexpr std::size_t kMaxPrefetchKey = 8;

// Before the lookup of row i, starts the loads of the live rows that come
// later, so that a batch's lookups wait on their cache misses side by
// side rather than one after another. It only reads: the lookups give
// the same results with or without it.
template <class T>
class Prefetcher {
 public:
  Prefetcher(const T& table, const Mask& mask, std::span<const BatchOperand> ops)
      : table_(table), mask_(mask), ops_(ops), enabled_(ops.size() <= kMaxPrefetchKey) {
    if constexpr (Prefetching<T>) {
      if (!enabled_) return;
      for (std::size_t j = 0; j < std::min(kPrefetchSlotsAhead, mask.size()); ++j) {
        if (mask.is_live(j)) table_.prefetch_slot(key_at(j));
      }
    }
  }

  void before(std::size_t i) {
    if constexpr (Prefetching<T>) {
      if (!enabled_) return;
      const std::size_t rows = mask_.size();
      const std::size_t slot = i + kPrefetchSlotsAhead;
      const std::size_t row = i + kPrefetchRowsAhead;
      if (slot < rows && mask_.is_live(slot)) table_.prefetch_slot(key_at(slot));
      if (row < rows && mask_.is_live(row)) table_.prefetch_row(key_at(row));
    }
  }

 private:
  std::span<const Value> key_at(std::size_t row) {
    for (std::size_t k = 0; k < ops_.size(); ++k) key_[k] = ops_[k].at(row);
    return {key_.data(), ops_.size()};
  }

  const T& table_;
  const Mask& mask_;
  std::span<const BatchOperand> ops_;
  bool enabled_;
  std::array<Value, kMaxPrefetchKey> key_{};
};

}  // namespace batch_lookup_detail

// A row whose key has no row gets the stale marker and is killed.
template <bool General = false, class T>
void lookup_column(const T& table, Mask& mask, Bindings& bindings, std::span<const QueryEntry> key, ColumnId col,
                   Variable dst) {
  const BatchOperands ops = operands_from_entries(key, bindings);
  masked_batch_detail::check_columns(ops, mask.size());
  Pooled<kValueVecs> out;
  out->reserve(mask.size());
  batch_lookup_detail::Prefetcher<T> ahead(table, mask, ops);
  BasicMaskedBatch<General>(mask, ops).map_column(*out, [&](std::size_t i, std::span<const Value> k) {
    ahead.before(i);
    return table.lookup(k, col);
  });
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
  masked_batch_detail::check_columns(ops, mask.size());
  Pooled<kValueVecs> out;
  out->reserve(mask.size());
  batch_lookup_detail::Prefetcher<T> ahead(table, mask, ops);
  BasicMaskedBatch<General>(mask, ops).map_column(*out, [&](std::size_t i, std::span<const Value> k) {
    ahead.before(i);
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
