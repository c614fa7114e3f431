// The batch lookups of both table kinds, written once over the concrete
// table type so that the per-row key lookup is a direct call: each live
// row's key (built from the key entries) is looked up, and the value of the
// requested column becomes the row's slot in a new column of the batch.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {

namespace batch_lookup_detail {

template <class T>
concept Prefetching = requires(const T& t, std::span<const Value> k, std::uint64_t h, ColumnId c) {
  { T::lookup_hash(k) } -> std::same_as<std::uint64_t>;
  t.prefetch_slot(h);
  { t.prefetch_row(h) } -> std::same_as<typename T::RowGuess>;
  { t.lookup_hashed(k, h, c) } -> std::same_as<std::optional<Value>>;
  { t.lookup_guessed(k, h, typename T::RowGuess{}, c) } -> std::same_as<std::optional<Value>>;
};

// What a table's row load guesses of an entry; nothing for a table that
// does not prefetch.
template <class T>
struct RowGuessOf {
  struct type {};
};
template <Prefetching T>
struct RowGuessOf<T> {
  using type = typename T::RowGuess;
};

// Keys longer than this are not prefetched.
inline constexpr std::size_t kMaxPrefetchKey = 8;

// Before the lookup of row i, starts the loads of the live rows that come
// later, so that a batch's lookups wait on their cache misses side by
// side rather than one after another. Each live row's key is hashed once,
// when its slot is loaded, and the hash is kept for its row load and its
// lookup, as is what the row load found of the key's entry. It only
// reads: the lookups give the same results with or without it.
template <class T>
class Prefetcher {
 public:
  Prefetcher(const T& table, const Mask& mask, std::span<const BatchOperand> ops)
      : table_(table), mask_(mask), ops_(ops), enabled_(ops.size() <= kMaxPrefetchKey) {
    if constexpr (Prefetching<T>) {
      if (!enabled_) return;
      for (std::size_t j = 0; j < std::min(kPrefetchSlotsAhead, mask.size()); ++j) {
        if (mask.is_live(j)) load_slot(j);
      }
    }
  }

  void before(std::size_t i) {
    if constexpr (Prefetching<T>) {
      if (!enabled_) return;
      const std::size_t rows = mask_.size();
      const std::size_t slot = i + kPrefetchSlotsAhead;
      const std::size_t row = i + kPrefetchRowsAhead;
      if (slot < rows && mask_.is_live(slot)) load_slot(slot);
      if (row < rows && rows_[row % kRing] == row) guesses_[row % kRing] = table_.prefetch_row(hashes_[row % kRing]);
    }
  }

  // The lookup of live row i's key `k`, with the hash its slot load took.
  // A row whose slot was not loaded (`before` runs for live rows only, so
  // the row kPrefetchSlotsAhead before it may have been dead) is hashed here.
  std::optional<Value> lookup(std::size_t i, std::span<const Value> k, ColumnId col) const {
    if constexpr (Prefetching<T>) {
      if (enabled_ && rows_[i % kRing] == i) {
        return table_.lookup_guessed(k, hashes_[i % kRing], guesses_[i % kRing], col);
      }
    }
    return table_.lookup(k, col);
  }

 private:
  // Rows between a slot load and their lookup, rounded up to a power of two.
  static constexpr std::size_t kRing = std::bit_ceil(kPrefetchSlotsAhead + 1);

  void load_slot(std::size_t row) {
    for (std::size_t k = 0; k < ops_.size(); ++k) key_[k] = ops_[k].at(row);
    const std::uint64_t h = T::lookup_hash({key_.data(), ops_.size()});
    hashes_[row % kRing] = h;
    rows_[row % kRing] = row;
    guesses_[row % kRing] = Guess{};
    table_.prefetch_slot(h);
  }

  const T& table_;
  const Mask& mask_;
  std::span<const BatchOperand> ops_;
  bool enabled_;
  std::array<Value, kMaxPrefetchKey> key_{};
  // Ring entry r: the hash of the key of row rows_[r].
  std::array<std::uint64_t, kRing> hashes_{};
  // Ring entry r: what the row load of row rows_[r] guessed (nothing
  // before it ran). The table does not change during the batch.
  using Guess = typename RowGuessOf<T>::type;
  std::array<Guess, kRing> guesses_{};
  std::array<std::size_t, kRing> rows_ = filled_with(std::numeric_limits<std::size_t>::max());

  static std::array<std::size_t, kRing> filled_with(std::size_t v) {
    std::array<std::size_t, kRing> out;
    out.fill(v);
    return out;
  }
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
    return ahead.lookup(i, k, col);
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
    std::optional<Value> found = ahead.lookup(i, k, col);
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
