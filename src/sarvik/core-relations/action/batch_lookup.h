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
#include <utility>

#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {

namespace batch_lookup_detail {

template <class T>
concept Prefetching = requires(const T& t, std::span<const Value> k, std::uint64_t h, ColumnId c) {
  { T::lookup_hash(k) } -> std::same_as<std::uint64_t>;
  { t.prefetch_slot(h) } -> std::same_as<typename T::SlotShard>;
  { t.prefetch_row(h, typename T::SlotShard{}) } -> std::same_as<typename T::RowGuess>;
  { t.lookup_hashed(k, h, c) } -> std::same_as<std::optional<Value>>;
  { t.lookup_guessed(k, h, typename T::RowGuess{}, c) } -> std::same_as<std::optional<Value>>;
  { t.find_guessed(k, h, typename T::RowGuess{}, c, std::declval<Value&>()) } -> std::same_as<bool>;
};

// What a table's row load guesses of an entry, and what its slot load
// hands the row load; nothing for a table that does not prefetch.
template <class T>
struct RowGuessOf {
  struct type {};
  struct shard {};
};
template <Prefetching T>
struct RowGuessOf<T> {
  using type = typename T::RowGuess;
  using shard = typename T::SlotShard;
};

// Keys longer than this are not prefetched.
inline constexpr std::size_t kMaxPrefetchKey = 8;

// Loads the batch's hash slots and rows a block of rows at a time, so that
// a batch's lookups wait on their cache misses side by side rather than
// one after another: at the first row of a block, every live row's key in
// it is hashed and its slot load started, then (the first slot having
// arrived, the others with it) its entry guessed in the shard the slot
// load found and the row load started;
// the lookups then take the hash and the guess. Passes over a block cost
// fewer instructions than keeping loads a fixed distance ahead of each
// lookup, which had cost more than the lookups. It only reads: the lookups
// give the same results with or without it.
template <class T>
class Prefetcher {
 public:
  Prefetcher(const T& table, const Mask& mask, std::span<const BatchOperand> ops)
      : table_(table), mask_(mask), ops_(ops), enabled_(ops.size() <= kMaxPrefetchKey) {}

  // Before the lookup of row i (rows in ascending order).
  void before(std::size_t i) {
    if constexpr (Prefetching<T>) {
      if (enabled_ && i >= block_end_) load_block(i);
    }
  }

  // The lookup of live row i's key `k`, with the hash and guess its block
  // load took; a row no block load saw is looked up from scratch.
  std::optional<Value> lookup(std::size_t i, std::span<const Value> k, ColumnId col) const {
    if constexpr (Prefetching<T>) {
      if (enabled_ && i >= block_start_ && i < block_end_ && loaded_[i - block_start_]) {
        return table_.lookup_guessed(k, hashes_[i - block_start_], guesses_[i - block_start_], col);
      }
    }
    return table_.lookup(k, col);
  }

  // lookup writing the value into `out` and saying whether there was one,
  // for the loops that write it straight into their column; forced inline
  // into them, as a call a row had cost more than the guessed compare.
  [[gnu::always_inline]] bool find(std::size_t i, std::span<const Value> k, ColumnId col, Value& out) const {
    if constexpr (Prefetching<T>) {
      if (enabled_ && i >= block_start_ && i < block_end_ && loaded_[i - block_start_]) {
        return table_.find_guessed(k, hashes_[i - block_start_], guesses_[i - block_start_], col, out);
      }
    }
    const std::optional<Value> found = table_.lookup(k, col);
    if (!found) return false;
    out = *found;
    return true;
  }

 private:
  static constexpr std::size_t kBlock = kPrefetchSlotsAhead;

  void load_block(std::size_t first) {
    // Keys of one to three values, most of a saturation's, hash through
    // loops the compiler unrolls.
    switch (ops_.size()) {
      case 1:
        return load_block_of<1>(first);
      case 2:
        return load_block_of<2>(first);
      case 3:
        return load_block_of<3>(first);
      default:
        return load_block_of<0>(first);
    }
  }

  // load_block for keys of `Width` values; 0 for any width.
  template <std::size_t Width>
  void load_block_of(std::size_t first) {
    const std::size_t width = Width == 0 ? ops_.size() : Width;
    block_start_ = first;
    block_end_ = std::min(first + kBlock, mask_.size());
    const std::size_t n = block_end_ - first;
    // Each operand read as a column from the block's first row on, a
    // constant as a column of one value read again and again: the loop
    // then tests no operand's kind at every row.
    std::array<const Value*, kMaxPrefetchKey> from;
    std::array<std::size_t, kMaxPrefetchKey> step;
    for (std::size_t k = 0; k < width; ++k) {
      const BatchOperand& op = ops_[k];
      from[k] = op.is_column ? op.data + first : &op.value;
      step[k] = op.is_column ? 1 : 0;
    }
    std::array<Value, kMaxPrefetchKey> key;
    for (std::size_t r = 0; r < n; ++r) {
      loaded_[r] = mask_.is_live(first + r);
      if (!loaded_[r]) continue;
      for (std::size_t k = 0; k < width; ++k) key[k] = from[k][r * step[k]];
      const std::uint64_t hash = T::lookup_hash({key.data(), width});
      hashes_[r] = hash;
      shards_[r] = table_.prefetch_slot(hash);
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (loaded_[r]) guesses_[r] = table_.prefetch_row(hashes_[r], shards_[r]);
    }
  }

  using Guess = typename RowGuessOf<T>::type;
  using Shard = typename RowGuessOf<T>::shard;

  const T& table_;
  const Mask& mask_;
  std::span<const BatchOperand> ops_;
  bool enabled_;
  // The rows [block_start_, block_end_) of the block loaded last; entry r
  // of the arrays below is of row block_start_ + r, and the others hold
  // only for rows loaded_.
  std::size_t block_start_ = 0;
  std::size_t block_end_ = 0;
  std::array<bool, kBlock> loaded_;
  std::array<std::uint64_t, kBlock> hashes_;
  std::array<Guess, kBlock> guesses_;
  std::array<Shard, kBlock> shards_;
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
  BasicMaskedBatch<General>(mask, ops).map_column_found(*out, [&](std::size_t i, std::span<const Value> k, Value& slot) {
    ahead.before(i);
    return ahead.find(i, k, col, slot);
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
