// Kept lookups: recorded by a batch's counting run, read by its drawing run.
#include "sarvik/core-relations/action/lookup_memo.h"

#include <algorithm>
#include <optional>

#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/pool.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {

void LookupMemo::record(const void* site, const WrappedTable& table, Mask& mask, Bindings& bindings,
                        std::span<const QueryEntry> key, ColumnId col, Variable dst) {
  const std::size_t rows = mask.size();
  const std::size_t width = key.size();
  Lookup& kept = lookups_.emplace_back();
  kept.site = site;
  kept.col = col;
  kept.width = width;
  kept.kept.assign(rows, Kept::kNotLive);
  kept.keys.resize(rows * width);
  {
    // The operands point into the batch, which the lookup's new column may
    // move: the keys are copied out first.
    const BatchOperands ops = operands_from_entries(key, bindings);
    MaskedBatch(mask, ops).for_each([&](std::size_t i, std::span<const Value> k) {
      std::copy(k.begin(), k.end(), kept.keys.begin() + static_cast<std::ptrdiff_t>(i * width));
      kept.kept[i] = Kept::kMissing;
    });
  }
  table.lookup_batch(mask, bindings, key, col, dst);
  const std::span<const Value> found = bindings.column(dst);
  kept.values.assign(found.begin(), found.end());
  for (std::size_t i = 0; i < rows; ++i) {
    if (kept.kept[i] == Kept::kMissing && mask.is_live(i)) kept.kept[i] = Kept::kFound;
  }
}

const LookupMemo::Lookup* LookupMemo::next(const void* site, ColumnId col, std::size_t width, std::size_t rows) {
  if (diverged_ || cursor_ == lookups_.size()) {
    diverged_ = true;
    return nullptr;
  }
  const Lookup& kept = lookups_[cursor_++];
  if (kept.site != site || kept.col != col || kept.width != width || kept.kept.size() != rows ||
      kept.values.size() != rows) {
    diverged_ = true;
    return nullptr;
  }
  return &kept;
}

void LookupMemo::replay(const void* site, const WrappedTable& table, Mask& mask, Bindings& bindings,
                        std::span<const QueryEntry> key, ColumnId col, Variable dst) {
  const std::size_t width = key.size();
  const Lookup* kept = next(site, col, width, mask.size());
  if (kept == nullptr) {
    table.lookup_batch(mask, bindings, key, col, dst);
    return;
  }
  const BatchOperands ops = operands_from_entries(key, bindings);
  Pooled<kValueVecs> out;
  out->reserve(mask.size());
  MaskedBatch(mask, ops).map_column(*out, [&](std::size_t i, std::span<const Value> k) -> std::optional<Value> {
    const auto start = kept->keys.begin() + static_cast<std::ptrdiff_t>(i * width);
    if (kept->kept[i] != Kept::kNotLive && std::equal(k.begin(), k.end(), start)) {
      ++replayed_;
      if (kept->kept[i] == Kept::kMissing) return std::nullopt;
      return kept->values[i];
    }
    ++probed_;
    return table->lookup(k, col);
  });
  bindings.insert(dst, *out);
}

}  // namespace sarvik
