// Kept lookups: recorded by a batch's counting run, read by its drawing run.
#include "sarvik/core-relations/action/lookup_memo.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/pool.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {

// Collects the target of each instruction that has a `dst_var` member; the others, such as Insert
// or AssertEq, add nothing. An instruction that bound a variable under another member name would
// be missed, and replay would then not compare that variable's values. Duplicates are harmless,
// since the list is only searched.
void LookupMemo::watch_program(std::span<const Instr> instrs) {
  watching_ = true;
  rebound_.clear();
  for (const Instr& instr : instrs) {
    std::visit(
        [&](const auto& op) {
          if constexpr (requires { op.dst_var; }) rebound_.push_back(op.dst_var);
        },
        instr.op);
  }
}

// For a key (x, constant, y) in a program that binds only y, this gives [2]; unwatched, it gives
// [0, 2]. The result may be empty, and then a row live in the recording matches without any value
// compared.
LookupMemo::Positions LookupMemo::entries_to_keep(std::span<const QueryEntry> key) const {
  Positions out;
  for (std::size_t k = 0; k < key.size(); ++k) {
    if (!key[k].is_var()) continue;
    if (watching_ && std::find(rebound_.begin(), rebound_.end(), key[k].as_var()) == rebound_.end()) continue;
    out.push_back(static_cast<std::uint32_t>(k));
  }
  return out;
}

void LookupMemo::record(const void* site, const WrappedTable& table, Mask& mask, Bindings& bindings,
                        std::span<const QueryEntry> key, ColumnId col, Variable dst) {
  const std::size_t rows = mask.size();
  Lookup& kept = lookups_.emplace_back();
  kept.site = site;
  kept.col = col;
  kept.kept_entries = entries_to_keep(key);
  const std::size_t width = kept.kept_entries.size();
  // A row's mark is settled in three steps: not live at first, missing if live before the lookup,
  // found if still live after it.
  kept.kept.assign(rows, Kept::kNotLive);
  kept.keys.resize(rows * width);
  {
    // The operands point into the batch, which the lookup's new column may
    // move: the keys are copied out first.
    const BatchOperands ops = operands_from_entries(key, bindings);
    masked_batch_detail::check_columns(ops, rows);
    mask.for_each_live([&](std::size_t i) {
      // Keys are packed row by row: with width 2, entry 1 of row 3 is at index 7. Slots of dead
      // rows stay unset in meaning, and their mark keeps them from being read.
      for (std::size_t j = 0; j < width; ++j) kept.keys[i * width + j] = ops[kept.kept_entries[j]].at(i);
      kept.kept[i] = Kept::kMissing;
    });
  }
  table.lookup_batch(mask, bindings, key, col, dst);
  const std::span<const Value> found = bindings.column(dst);
  // Rows without an answer are copied too, which keeps the values indexed by batch row; replay
  // reads only those marked found.
  kept.values.assign(found.begin(), found.end());
  for (std::size_t i = 0; i < rows; ++i) {
    if (kept.kept[i] == Kept::kMissing && mask.is_live(i)) kept.kept[i] = Kept::kFound;
  }
}

// Kept lookups are used up strictly in order, and the cursor never goes back. If A, B, C were
// recorded and the replay asks for A, then C, A is served, C fails against B, and everything after
// goes to the tables.
const LookupMemo::Lookup* LookupMemo::next(const void* site, ColumnId col, const Positions& entries,
                                           std::size_t rows) {
  if (diverged_ || cursor_ == lookups_.size()) {
    diverged_ = true;
    return nullptr;
  }
  const Lookup& kept = lookups_[cursor_++];
  if (kept.site != site || kept.col != col || kept.kept_entries != entries || kept.kept.size() != rows ||
      kept.values.size() != rows) {
    diverged_ = true;
    return nullptr;
  }
  return &kept;
}

void LookupMemo::replay(const void* site, const WrappedTable& table, Mask& mask, Bindings& bindings,
                        std::span<const QueryEntry> key, ColumnId col, Variable dst) {
  const Positions entries = entries_to_keep(key);
  const Lookup* kept = next(site, col, entries, mask.size());
  if (kept == nullptr) {
    // Rows answered by this whole-batch lookup add to neither `replayed_` nor `probed_`.
    table.lookup_batch(mask, bindings, key, col, dst);
    return;
  }
  const std::size_t width = entries.size();
  auto same_key = [&](std::size_t i, std::span<const Value> k) {
    for (std::size_t j = 0; j < width; ++j) {
      // `k` is the full key while the kept one is packed, hence the two different indexes.
      if (k[entries[j]] != kept->keys[i * width + j]) return false;
    }
    return true;
  };
  const BatchOperands ops = operands_from_entries(key, bindings);
  Pooled<kValueVecs> out;
  out->reserve(mask.size());
  MaskedBatch(mask, ops).map_column(*out, [&](std::size_t i, std::span<const Value> k) -> std::optional<Value> {
    // The mark is tested first because a row dead in the recording has no key to compare; if live
    // now, it is probed.
    if (kept->kept[i] != Kept::kNotLive && same_key(i, k)) {
      ++replayed_;
      // An empty answer makes map_column kill the row, as a miss in the table would.
      if (kept->kept[i] == Kept::kMissing) return std::nullopt;
      return kept->values[i];
    }
    ++probed_;
    return table->lookup(k, col);
  });
  bindings.insert(dst, *out);
}

}  // namespace sarvik
