// Rebuilding a sorted-writes table against the union-find table: in full
// (for a small table, the rows its last full pass saw tested only against
// the ids displaced since), or, for a large table with few displaced ids,
// only the rows under the ids displaced since the last rebuild, which a
// scan of the rows against those ids or the rebuild index finds (the same
// rows either way), and for a table written from kept values the rows
// added since, value by value.
//
// The parallel forms stage from pool tasks, whose buffers flush under their
// chunk keys; the merge applies them in key order, which is the order the
// sequential forms stage in. Both forms report a change by the same rule,
// so a rebuild loop runs the same passes at any thread count.
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/sorted_writes_wrapper.h"

namespace sarvik {

namespace table_rebuild_detail {

// A table of at most this many rows is always rebuilt in full, and the
// parallel forms start above it.
constexpr std::size_t kRebuildSmall = 10000;
constexpr std::size_t kRebuildChunk = 2048;
// Rows per task of a parallel scan for displaced ids.
constexpr std::size_t kScanChunk = 16384;
constexpr std::size_t kIndexRowCost = 16;
// A small table's rows seen by its last full pass are tested against the
// ids displaced since only when they are at least this many a displaced
// id: listing the ids costs about what canonicalising this many rows does.
constexpr std::size_t kSeenRowsPerId = 16;
// The settled rows of a table are checked against the least displaced id
// only when there are at least one for this many ids: finding the least id
// reads each once, and a pass over a few rows costs less.
constexpr std::size_t kIdsPerSettledRow = 8;

}  // namespace table_rebuild_detail

using table_rebuild_detail::kIdsPerSettledRow;
using table_rebuild_detail::kRebuildChunk;
using table_rebuild_detail::kRebuildSmall;
using table_rebuild_detail::kIndexRowCost;
using table_rebuild_detail::kScanChunk;
using table_rebuild_detail::kSeenRowsPerId;

namespace {

// The ids displaced since a table's last full pass, asked of each value of
// the rows that pass saw: those rows were canonical then, so a value of
// theirs is not canonical now exactly when it is one of these ids. A value
// outside the ids' range is turned away by one subtraction; the few ids a
// rebuild of a small table meets are then compared in turn.
class DisplacedIds {
 public:
  explicit DisplacedIds(const IdTaggedRowBuffer& ids) {
    ids_.reserve(ids.size());
    ids.for_each([&](std::span<const Value> id, RowId) { ids_.push_back(id[0].raw()); });
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    if (ids_.empty()) return;
    low_ = ids_.front();
    width_ = ids_.back() - low_;
  }

  // Whether one of the ids lies in [low, high].
  bool any_within(std::uint32_t low, std::uint32_t high) const {
    auto it = std::lower_bound(ids_.begin(), ids_.end(), low);
    return it != ids_.end() && *it <= high;
  }

  bool contains(Value v) const {
    const std::uint32_t raw = v.raw();
    if (ids_.empty() || raw - low_ > width_) return false;
    if (ids_.size() <= kLinear) return std::find(ids_.begin(), ids_.end(), raw) != ids_.end();
    return std::binary_search(ids_.begin(), ids_.end(), raw);
  }

 private:
  static constexpr std::size_t kLinear = 8;
  std::vector<std::uint32_t> ids_;
  std::uint32_t low_ = 0;
  std::uint32_t width_ = 0;
};

}  // namespace

bool rebuild_incrementally(std::size_t rows, std::size_t displaced, std::size_t threads) {
  const unsigned shift = displaced > kRebuildSmall && threads >= 2 ? 13 : 3;
  return rows > kRebuildSmall && rows >= (displaced << shift);
}

bool rebuild_by_scan(std::size_t rows, std::size_t displaced, std::size_t unindexed, std::size_t scanned) {
  // A row added to the index costs about what a scan of kIndexRowCost
  // rows does, and so does a lookup. The index is used when bringing it up
  // to date and asking it costs less than this scan, or once the scans
  // since it was last used have cost as much as that: a table that keeps
  // growing by much between its rebuilds is scanned, and one rebuilt again
  // and again with few new rows pays for its index once.
  const std::size_t index_cost = kIndexRowCost * (unindexed + displaced);
  return index_cost > rows && scanned + rows < index_cost;
}

bool SortedWritesTable::restage(const IdTaggedRowBuffer& scratch, Value next_ts, MutationBuffer& buf) const {
  bool staged = false;
  absl::InlinedVector<Value, 8> row;
  // At most one removal and one insert per scratch row.
  buf.reserve(scratch.size(), scratch.size());
  scratch.for_each([&](std::span<const Value> values, RowId source) {
    if (values[0] == kStale) return;
    std::span<const Value> old = data_.get_row(source);
    if (old[0] != kStale) buf.stage_remove(old.first(n_keys_));
    row.assign(values.begin(), values.end());
    if (sort_by_) row[sort_by_->index()] = next_ts;
    buf.stage_insert(row);
    staged = true;
  });
  return staged;
}

bool SortedWritesTable::apply_rebuild(TableId uf_id, const WrappedTable& uf, Value next_ts, ExecutionState& state) {
  // A table without rows has nothing to canonicalise and records nothing:
  // its first rows are passed over in full, whatever was displaced before.
  if (rebuild_columns_.empty() || data_.empty()) return false;
  std::unique_ptr<Rebuilder> rebuilder = uf->rebuilder(rebuild_columns_);
  if (!rebuilder) return false;
  if (!rebuilder->hint_column()) return rebuild_full(*rebuilder, next_ts, state);

  // Without a version of the union-find table from an earlier rebuild,
  // the updates are every id it displaced.
  const TableVersion* last = seen_versions_.get(uf_id);
  const bool since_last = last != nullptr && last->major == uf->version().major;
  Subset updates = recent_updates(seen_versions_, uf_id, uf);
  const std::size_t u = updates.size();
  const std::size_t n = RowId::from_usize(data_.size()).index();
  if (!rebuild_incrementally(n, u, thread_count())) {
    // With no id displaced since the last full pass, the rows it saw are
    // still canonical (those it restaged have gone stale since): only the
    // rows added after it can hold an id that is not. A program of many
    // small commands rebuilds after each one, and a pass over every row
    // made each command cost the size of the tables.
    const TableVersion* rebuilt = fully_rebuilt_.get(uf_id);
    const std::size_t seen = rebuilt && rebuilt->major == major_ ? rebuilt->minor.index() : 0;
    // The rows below `settled` can hold an id that is not canonical only
    // where it is one of the updates: the rows the last full pass saw; or
    // every row when the updates are all the displaced ids, or when the
    // last rebuild was the incremental form, which visits only the rows
    // under the ids displaced since.
    const std::size_t settled = !since_last || rebuilt == nullptr ? n : seen;
    fully_rebuilt_.insert(uf_id, version());
    // With the updates all the displaced ids and none of them, every value
    // is canonical. A detection's first rebuild of its small tables, before
    // any union, had asked the union-find for every value of their rows.
    if (u == 0) return rebuild_full(*rebuilder, next_ts, state, since_last ? seen : n);
    // An id a union displaces is the larger root, so a step that unites
    // the classes of new terms with old ones displaces only ids newer than
    // every row of the tables it did not write: their settled rows need no
    // pass. A detection run's large steps had passed over every row of
    // every table, finding nothing in all but one.
    if (settled > 0 && u <= kIdsPerSettledRow * settled) {
      const std::optional<Value> least = rebuilder->least_displaced(updates.as_view());
      if (least && rebuild_values_below(settled, least->raw())) {
        return rebuild_full(*rebuilder, next_ts, state, settled);
      }
    }
    // With a few ids displaced, the rows the last full pass saw change only
    // where they hold one of them: they are tested against those ids alone,
    // and only the newer rows are canonicalised value by value, in row
    // order as a full pass stages them. A detection run rebuilds its small
    // tables after every few unions, and a full pass asked the union-find
    // for every value of every row each time.
    if (seen == 0 || n > kRebuildSmall || u * kSeenRowsPerId > seen) return rebuild_full(*rebuilder, next_ts, state);
    IdTaggedRowBuffer ids(1);
    const ColumnId hint = *rebuilder->hint_column();
    if (uf.scan_project(updates.as_view(), {&hint, 1}, 0, std::numeric_limits<std::size_t>::max(), {}, ids)) {
      throw corvane::InternalError("an unbounded scan did not finish in one call");
    }
    const DisplacedIds displaced(ids);
    IdTaggedRowBuffer scratch(n_columns_);
    // A plain vector, so that restaging keeps the row copy it alone makes
    // inlined.
    std::vector<Value> row(n_columns_);
    // Each column's range, kept from one rebuild to the next, mostly lies
    // clear of the ids: a detection's steps that rewrite a few of its
    // oldest terms displaced ids older than every row of its small tables
    // but for a column holding one constant, and had each of them tested
    // value by value at every such step.
    const auto& ranges = rebuild_column_ranges(seen);
    const bool none_held = std::none_of(ranges.begin(), ranges.end(), [&](const auto& range) {
      return displaced.any_within(range.first, range.second);
    });
    for (std::size_t r = 0; r < (none_held ? 0 : seen); ++r) {
      const std::span<const Value> old = data_.get_row(RowId::from_usize(r));
      if (old[0] == kStale) continue;
      const bool holds = std::any_of(rebuild_columns_.begin(), rebuild_columns_.end(),
                                     [&](ColumnId col) { return displaced.contains(old[col.index()]); });
      if (!holds) continue;
      std::copy(old.begin(), old.end(), row.begin());
      for (ColumnId col : rebuild_columns_) row[col.index()] = rebuilder->canonical(row[col.index()]);
      scratch.add_row(RowId::from_usize(r), row);
    }
    rebuilder->rebuild_rows(data_, seen, n, scratch, state);
    if (scratch.empty()) return false;
    std::unique_ptr<MutationBuffer> buf = new_buffer();
    return restage(scratch, next_ts, *buf);
  }
  // The incremental form visits only the rows listed under the ids
  // displaced since the last rebuild. A row of a table written from values
  // kept across rebuilds (a scheduler's kept matches of a banned rule,
  // written when the ban ends) can hold an id displaced before the last
  // rebuild, which no update lists: the rows added since are canonicalised
  // value by value, as a small table's are. They had been left as they
  // were once the table had grown past the small size. With the updates
  // every displaced id, the listed rows are all that can change.
  if (!rows_from_kept_values_) {
    // Every other writer writes ids canonical as of the last rebuild or
    // displaced since (a rule writes what it read of the rebuilt tables
    // and ids it made), so the listed rows are all that can change, and
    // the next full pass starts from the first row again.
    fully_rebuilt_.take(uf_id);
    return rebuild_incremental(*rebuilder, uf, updates.as_view(), next_ts, state);
  }
  const TableVersion* rebuilt = fully_rebuilt_.get(uf_id);
  const std::size_t added_from = !since_last ? n : rebuilt && rebuilt->major == major_ ? rebuilt->minor.index() : 0;
  fully_rebuilt_.insert(uf_id, version());
  const bool listed = rebuild_incremental(*rebuilder, uf, updates.as_view(), next_ts, state);
  return rebuild_added(*rebuilder, uf, updates.as_view(), added_from, next_ts, state) || listed;
}

bool SortedWritesTable::rebuild_added(const Rebuilder& rebuilder, const WrappedTable& uf, SubsetView updates,
                                      std::size_t from, Value next_ts, ExecutionState& state) {
  const std::size_t n = RowId::from_usize(data_.size()).index();
  if (from >= n) return false;
  // Chunks counted from `from`, each canonicalised into its own buffer
  // (on the pool when there are many) and restaged in chunk order, so the
  // rows staged are the same at every thread count.
  const std::size_t chunks = (n - from + kRebuildChunk - 1) / kRebuildChunk;
  std::vector<IdTaggedRowBuffer> changed;
  changed.reserve(chunks);
  for (std::size_t k = 0; k < chunks; ++k) changed.emplace_back(n_columns_);
  auto canonicalise = [&](std::size_t begin, std::size_t end, ExecutionState& task_state) {
    for (std::size_t k = begin; k < end; ++k) {
      rebuilder.rebuild_rows(data_, from + k * kRebuildChunk, std::min(n, from + (k + 1) * kRebuildChunk), changed[k],
                             task_state);
    }
  };
  if (n - from > kRebuildSmall && thread_count() >= 2) {
    parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
      ExecutionState task_state = state.clone();
      canonicalise(begin, end, task_state);
    });
  } else {
    canonicalise(0, chunks, state);
  }
  // Nearly always every added row is canonical but for those holding an
  // id displaced since, and the ids are listed only then.
  if (std::all_of(changed.begin(), changed.end(), [](const IdTaggedRowBuffer& rows) { return rows.empty(); })) {
    return false;
  }
  IdTaggedRowBuffer ids(1);
  const ColumnId hint = *rebuilder.hint_column();
  if (uf.scan_project(updates, {&hint, 1}, 0, std::numeric_limits<std::size_t>::max(), {}, ids)) {
    throw corvane::InternalError("an unbounded scan did not finish in one call");
  }
  const DisplacedIds displaced(ids);
  std::unique_ptr<MutationBuffer> buf = new_buffer();
  bool staged = false;
  for (IdTaggedRowBuffer& rows : changed) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::span<const Value> old = data_.get_row(rows.get_row(RowId::from_usize(i)).second);
      const bool listed = std::any_of(rebuild_columns_.begin(), rebuild_columns_.end(),
                                      [&](ColumnId col) { return displaced.contains(old[col.index()]); });
      if (listed) rows.set_stale(RowId::from_usize(i));
    }
    if (restage(rows, next_ts, *buf)) staged = true;
  }
  return staged;
}

bool SortedWritesTable::rebuild_values_below(std::size_t rows, std::uint32_t bound) {
  if (checked_major_ != major_) {
    checked_max_ = 0;
    checked_rows_ = 0;
    checked_major_ = major_;
  }
  // Stops at the first value that reaches the bound: a table that holds
  // such values mostly holds them from its first rows on, and a full pass
  // follows anyway.
  const std::size_t end = std::min(rows, data_.size());
  const Value* row = data_.raw().data() + checked_rows_ * n_columns_;
  for (; checked_rows_ < end && checked_max_ < bound; ++checked_rows_, row += n_columns_) {
    if (row[0] == kStale) continue;
    for (ColumnId col : rebuild_columns_) checked_max_ = std::max(checked_max_, row[col.index()].raw());
  }
  return checked_max_ < bound;
}

const std::vector<std::pair<std::uint32_t, std::uint32_t>>& SortedWritesTable::rebuild_column_ranges(
    std::size_t rows) {
  if (ranged_major_ != major_ || ranges_.size() != rebuild_columns_.size()) {
    ranges_.assign(rebuild_columns_.size(), {std::numeric_limits<std::uint32_t>::max(), 0});
    ranged_rows_ = 0;
    ranged_major_ = major_;
  }
  const std::size_t end = std::min(rows, data_.size());
  const Value* row = data_.raw().data() + ranged_rows_ * n_columns_;
  for (; ranged_rows_ < end; ++ranged_rows_, row += n_columns_) {
    if (row[0] == kStale) continue;
    for (std::size_t c = 0; c < rebuild_columns_.size(); ++c) {
      const std::uint32_t v = row[rebuild_columns_[c].index()].raw();
      ranges_[c].first = std::min(ranges_[c].first, v);
      ranges_[c].second = std::max(ranges_[c].second, v);
    }
  }
  return ranges_;
}

bool SortedWritesTable::rebuild_is_noop(TableId uf_id, const WrappedTable& uf) const {
  if (rebuild_columns_.empty() || data_.empty()) return true;
  const Table::RebuilderKind kind = uf->rebuilder_kind();
  if (kind == Table::RebuilderKind::kNone) return true;
  if (kind == Table::RebuilderKind::kWithoutHint) return false;
  // apply_rebuild with the union-find table as it last saw it: no id
  // displaced since, so no row to visit, and records left as they are.
  const TableVersion* seen = seen_versions_.get(uf_id);
  if (seen == nullptr || *seen != uf->version()) return false;
  const TableVersion* rebuilt = fully_rebuilt_.get(uf_id);
  // The incremental form of a table written from kept values records the
  // version it left, as a full pass does: rows added since may hold an id
  // displaced before.
  if (!rows_from_kept_values_ && rebuild_incrementally(data_.size(), 0, thread_count())) return rebuilt == nullptr;
  return rebuilt != nullptr && *rebuilt == version();
}

void SortedWritesTable::scan_for_ids(const IdTaggedRowBuffer& ids, std::vector<RowId>& rows,
                                     std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans) const {
  // Each distinct id gets a group, numbered in first-seen order, in a
  // probe table twice its size or more. The scan asks for every value of
  // every counted row, nearly all of them no id: a bit filter of 32 bits
  // an id or more (small enough to stay in cache) turns most away first.
  const std::size_t u = ids.size();
  std::size_t capacity = 16;
  while (capacity < 2 * u) capacity *= 2;
  const std::size_t mask = capacity - 1;
  unsigned filter_bits = 12;
  while (filter_bits < 22 && (std::size_t{1} << filter_bits) < 32 * u) ++filter_bits;
  std::vector<std::uint64_t> filter(std::size_t{1} << (filter_bits - 6), 0);
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::vector<std::pair<Value, std::uint32_t>> table(capacity, {kStale, kNone});
  auto mix = [](Value v) { return std::uint64_t{v.raw()} * 0x9E3779B97F4A7C15ull; };
  std::vector<std::uint32_t> group(u);
  std::uint32_t groups = 0;
  // The ids' range comes first: a rebuild after a few unions displaces a
  // few ids, often close together, and one subtraction turns away most
  // values outside them.
  std::uint32_t low = ~std::uint32_t{0};
  std::uint32_t high = 0;
  for (std::size_t k = 0; k < u; ++k) {
    const Value v = ids.get_row(RowId::from_usize(k)).first[0];
    low = std::min(low, v.raw());
    high = std::max(high, v.raw());
  }
  const std::uint32_t width_of_ids = high - low;
  for (std::size_t k = 0; k < u; ++k) {
    const Value v = ids.get_row(RowId::from_usize(k)).first[0];
    const std::uint64_t h = mix(v);
    const std::uint64_t bit = h >> (64 - filter_bits);
    filter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    std::size_t i = (h >> 20) & mask;
    while (table[i].second != kNone && table[i].first != v) i = (i + 1) & mask;
    if (table[i].second == kNone) table[i] = {v, groups++};
    group[k] = table[i].second;
  }
  auto group_of = [&](Value v) -> std::uint32_t {
    if (v.raw() - low > width_of_ids) return kNone;
    const std::uint64_t h = mix(v);
    const std::uint64_t bit = h >> (64 - filter_bits);
    if ((filter[bit >> 6] & (std::uint64_t{1} << (bit & 63))) == 0) return kNone;
    for (std::size_t i = (h >> 20) & mask;; i = (i + 1) & mask) {
      if (table[i].second == kNone) return kNone;
      if (table[i].first == v) return table[i].second;
    }
  };

  // The scan, in fixed chunks of rows merged in chunk order, lists a row
  // once for each rebuild column holding a displaced id, as the index
  // does; a counted row's first column is the one it had when counted,
  // which a row gone stale since has in its record (in row order, so each
  // chunk walks its part of them alongside its rows). Two columns of a row
  // list it under their ids in any order, since each id's rows are
  // gathered apart: the first column is read first.
  const std::vector<StaleRow>& went_stale = rebuild_rows_->went_stale;
  const std::size_t n = rebuild_rows_->counted;
  const std::size_t width = n_columns_;
  const Value* const store = data_.raw().data();
  bool with_first = false;
  absl::InlinedVector<std::size_t, 8> others;
  for (ColumnId col : rebuild_columns_) {
    if (col.index() == 0) {
      with_first = true;
    } else {
      others.push_back(col.index());
    }
  }
  const std::size_t chunks = (n + kScanChunk - 1) / kScanChunk;
  std::vector<std::vector<std::pair<std::uint32_t, RowId>>> found(chunks);
  // A whole chunk whose largest value lies below the lowest id is passed
  // without a read: ids are numbered in order of making, a row holds only
  // ids made before it was written, and the ids a rebuild looks for are
  // mostly recent, so nearly all of a large table's older rows (seven in
  // eight of those a proof run's rebuilds scanned) hold none of them.
  std::vector<std::uint32_t>& chunk_max = rebuild_rows_->chunk_max;
  const std::size_t known = chunk_max.size();
  const std::size_t whole = n / kScanChunk;
  std::vector<std::uint32_t> maxima(chunks, 0);
  auto scan = [&](std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      if (c < known && chunk_max[c] < low) continue;
      auto& out = found[c];
      std::uint32_t largest = 0;
      const std::size_t from = c * kScanChunk;
      const std::size_t to = std::min(n, (c + 1) * kScanChunk);
      auto record = std::lower_bound(went_stale.begin(), went_stale.end(), from,
                                     [](const StaleRow& s, std::size_t r) { return s.row.index() < r; });
      for (std::size_t r = from; r < to; ++r) {
        const Value* row = store + r * width;
        Value f = row[0];
        if (f == kStale) {
          while (record != went_stale.end() && record->row.index() < r) ++record;
          if (record == went_stale.end() || record->row.index() != r) continue;
          f = record->first;
        }
        if (with_first) {
          largest = std::max(largest, f.raw());
          if (const std::uint32_t g = group_of(f); g != kNone) [[unlikely]] out.emplace_back(g, RowId::from_usize(r));
        }
        for (std::size_t col : others) {
          largest = std::max(largest, row[col].raw());
          if (const std::uint32_t g = group_of(row[col]); g != kNone) [[unlikely]] {
            out.emplace_back(g, RowId::from_usize(r));
          }
        }
      }
      maxima[c] = largest;
    }
  };
  if (n > kRebuildSmall && thread_count() >= 2) {
    parallel_for(chunks, scan);
  } else {
    scan(0, chunks);
  }

  // The chunks filled since the last scan keep their largest value: their
  // rows stay as they are until the next renumbering, but for going stale,
  // which leaves the value read (its record's).
  for (std::size_t c = known; c < whole; ++c) chunk_max.push_back(maxima[c]);

  // Grouped by id, each group in row order.
  std::vector<std::uint32_t> starts(std::size_t{groups} + 1, 0);
  for (const auto& out : found) {
    for (const auto& [g, r] : out) ++starts[g + 1];
  }
  for (std::size_t g = 0; g < groups; ++g) starts[g + 1] += starts[g];
  rows.assign(starts[groups], RowId(0));
  std::vector<std::uint32_t> at(starts.begin(), starts.end() - 1);
  for (const auto& out : found) {
    for (const auto& [g, r] : out) rows[at[g]++] = r;
  }
  spans.resize(u);
  for (std::size_t k = 0; k < u; ++k) spans[k] = {starts[group[k]], starts[group[k] + 1]};
}

bool SortedWritesTable::rebuild_incremental(const Rebuilder& rebuilder, const WrappedTable& uf, SubsetView updates,
                                            Value next_ts, ExecutionState& state, IncrementalForm form,
                                            RowLookup lookup) {
  // No id displaced since the last rebuild: no listed row can change, and
  // the rows added meanwhile are counted when ids next are. Counting them
  // here cost every iteration of a growing table its new rows.
  if (updates.empty()) return false;
  SortedWritesWrapper wrapper;
  if (!rebuild_rows_) rebuild_rows_ = std::make_unique<RebuildRows>(rebuild_columns_);
  RebuildRows& kept = *rebuild_rows_;
  if (kept.major != major_) {
    kept.counted = 0;
    kept.clear_went_stale();
    kept.chunk_max.clear();
    kept.major = major_;
  }
  const std::size_t n = data_.size();
  // Every row is counted from here on: a live row keeps the first column
  // it has now until a merge makes it stale and records that column.
  kept.counted = n;
  kept.sort_went_stale();

  IdTaggedRowBuffer ids(1);
  const ColumnId hint = *rebuilder.hint_column();
  if (uf.scan_project(updates, {&hint, 1}, 0, std::numeric_limits<std::size_t>::max(), {}, ids)) {
    throw corvane::InternalError("an unbounded scan did not finish in one call");
  }
  const TableVersion seen = kept.index.version();
  const std::size_t from = seen.major == major_ ? seen.minor.index() : 0;
  const bool by_scan = lookup == RowLookup::kBySize ? rebuild_by_scan(n, ids.size(), n - from, kept.scanned)
                                                    : lookup == RowLookup::kScan;

  // The rows under the k-th id, or none when no counted row holds it: an
  // update whose id some counted row holds reports a change, even when all
  // those rows have gone stale since they were counted, whichever way the
  // rows were found. The index lacks the counted rows that went stale
  // before it took them; their values answer for them.
  std::vector<RowId> scanned;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  const RebuildIndex* index = nullptr;
  if (by_scan) {
    kept.scanned += n;
    scan_for_ids(ids, scanned, spans);
  } else {
    kept.scanned = 0;
    if (seen.major != major_) kept.stale_values.clear();
    // The counted rows from `from` on that are stale now are those with a
    // record.
    auto record = std::lower_bound(kept.went_stale.begin(), kept.went_stale.end(), from,
                                   [](const StaleRow& s, std::size_t r) { return s.row.index() < r; });
    for (; record != kept.went_stale.end(); ++record) {
      const std::span<const Value> row = data_.get_row(record->row);
      for (ColumnId col : rebuild_columns_) {
        kept.stale_values.insert((col.index() == 0 ? record->first : row[col.index()]).raw());
      }
    }
    kept.index.refresh(*this, wrapper);
    index = &kept.index.index();
  }
  auto rows_of = [&](std::size_t k, Value id) -> std::optional<SubsetView> {
    if (index == nullptr) {
      const auto [begin, end] = spans[k];
      if (begin == end) return std::nullopt;
      return SubsetView(std::span<const RowId>(scanned.data() + begin, end - begin));
    }
    if (std::optional<SubsetView> listed = index->get(id)) return listed;
    if (kept.stale_values.contains(id.raw())) return SubsetView(RowRange());
    return std::nullopt;
  };

  const bool sequential = form == IncrementalForm::kBySize ? ids.size() <= kRebuildSmall || thread_count() < 2
                                                           : form == IncrementalForm::kSequential;
  if (sequential) {
    bool changed = false;
    IdTaggedRowBuffer scratch(n_columns_);
    std::size_t k = 0;
    ids.for_each([&](std::span<const Value> id, RowId) {
      std::optional<SubsetView> rows = rows_of(k++, id[0]);
      if (!rows) return;
      rebuilder.rebuild_subset(*this, wrapper, *rows, scratch, state);
      changed = true;
    });
    if (!scratch.empty()) {
      std::unique_ptr<MutationBuffer> buf = new_buffer();
      restage(scratch, next_ts, *buf);
    }
    return changed;
  }
  std::atomic<bool> changed{false};
  parallel_for(ids.size(), [&](std::size_t begin, std::size_t end) {
    ExecutionState task_state = state.clone();
    std::unique_ptr<MutationBuffer> buf = new_buffer();
    for (std::size_t i = begin; i < end; ++i) {
      std::optional<SubsetView> rows = rows_of(i, ids.get_row(RowId::from_usize(i)).first[0]);
      if (!rows) continue;
      IdTaggedRowBuffer scratch(n_columns_);
      rebuilder.rebuild_subset(*this, wrapper, *rows, scratch, task_state);
      restage(scratch, next_ts, *buf);
      changed.store(true, std::memory_order_relaxed);
    }
  });
  return changed.load();
}

bool SortedWritesTable::rebuild_full(const Rebuilder& rebuilder, Value next_ts, ExecutionState& state,
                                     std::size_t from) {
  const std::size_t n = RowId::from_usize(data_.size()).index();
  if (from >= n) return false;
  // Chunks are counted from `from`, so a pass over the newest rows splits
  // them as a pass over a table of only those rows would.
  const std::size_t rows = n - from;
  const std::size_t chunks = (rows + kRebuildChunk - 1) / kRebuildChunk;
  auto chunk_start = [&](std::size_t k) { return from + k * kRebuildChunk; };
  auto chunk_end = [&](std::size_t k) { return std::min(n, from + (k + 1) * kRebuildChunk); };
  if (rows > kRebuildSmall && thread_count() >= 2) {
    std::atomic<bool> changed{false};
    parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
      ExecutionState task_state = state.clone();
      std::unique_ptr<MutationBuffer> buf = new_buffer();
      IdTaggedRowBuffer scratch(n_columns_);
      for (std::size_t k = begin; k < end; ++k) {
        rebuilder.rebuild_rows(data_, chunk_start(k), chunk_end(k), scratch, task_state);
        if (restage(scratch, next_ts, *buf)) changed.store(true, std::memory_order_relaxed);
        scratch.clear();
      }
    });
    return changed.load();
  }
  IdTaggedRowBuffer scratch(n_columns_);
  for (std::size_t k = 0; k < chunks; ++k) rebuilder.rebuild_rows(data_, chunk_start(k), chunk_end(k), scratch, state);
  if (scratch.empty()) return false;
  std::unique_ptr<MutationBuffer> buf = new_buffer();
  return restage(scratch, next_ts, *buf);
}

}  // namespace sarvik
