// The union-find table, its staging buffer and its rebuilder.
#include "sarvik/core-relations/displaced_table.h"

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <compare>
#include <iterator>
#include <limits>
#include <numeric>
#include <span>
#include <tuple>
#include <utility>

#include "sarvik/core-relations/drop_on_pool.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/core-relations/row_store.h"
#include "sarvik/core-relations/wrapped_table.h"

namespace sarvik {
namespace displaced_table_detail {

// How many rows ahead of a row's finds a loop starts loading the parent
// entries of its ids, and the entries of their parents: the ids of
// consecutive rows lie anywhere in the union-find, so each find missed the
// cache on its own.
constexpr std::size_t kParentsAhead = 16;
constexpr std::size_t kGrandparentsAhead = 6;
// Below this many rows a rebuild loads nothing ahead: a program of many
// small tables rebuilds each of them after every union, and the loads
// ahead were two of the three passes over every row's ids.
constexpr std::size_t kLoadAheadRows = 64;

// Staged pairs per chunk of the pool's root finding, and new rows per chunk
// of its path compression, which it takes from this many on.
constexpr std::size_t kResolveChunk = 4096;
constexpr std::size_t kCompressParallelRows = 16384;

// Pairs apart from which their unions are made on the pool, and the groups
// their classes are dealt into, one task each: fixed, so that the groups
// are the same at every thread count.
constexpr std::size_t kUniteParallelPairs = 16384;
constexpr std::size_t kUniteGroups = 256;

// The group of a class, by its smallest id: spread, since neighbouring ids
// are often classes of one size.
std::size_t unite_group(std::uint32_t root) {
  return static_cast<std::size_t>((std::uint64_t{root} * 0x9E3779B97F4A7C15ull) >> 56) % kUniteGroups;
}

// Calls visit(i) for each i in [begin, end) in order, having called
// load(j) `distance` steps before visit(j) for every j: loops over ids
// scattered through the union-find start loading a later pair's entries
// so that they have arrived when the pair is read.
template <class Load, class Visit>
void visit_loading_ahead(std::size_t begin, std::size_t end, std::size_t distance, Load&& load, Visit&& visit) {
  for (std::size_t j = begin; j < std::min(end, begin + distance); ++j) load(j);
  for (std::size_t i = begin; i < end; ++i) {
    if (i + distance < end) load(i + distance);
    visit(i);
  }
}

// A merge's scratch union-find is cleared whole, front to back on the
// pool, when its pairs name at least one id per this many cells (so that
// they touch nearly every page of it anyway, however they cluster), and
// cell by cell through its pairs otherwise: each such cell missed the
// cache where a whole line of them streams, but clearing cells no pair
// names would give a merge over fewer ids among many, as the last merges
// of a run are and when its memory peaks, the memory of all of them.
constexpr std::size_t kScratchCellsPerId = 8;

// Unwritten scratch of n plain values for a large merge's pool passes,
// each of which writes it from end to end: on huge pages, where the
// ordinary pages of a heap block each took a fault of their own as the
// pass first touched them.
template <class T>
RemappedArray<T> dense_scratch(std::size_t n) {
  RemappedArray<T> out;
  out.resize(n);
  return out;
}

// The batches in key order, as a stable sort by key puts them, without
// moving them: their positions are sorted, ties broken by position, over
// a copy of the keys, each key two numbers and its length when no key is
// longer (a task's flushes mostly are: a loop chunk's key and its number),
// and otherwise spans over one flat copy. A stable sort of the batches
// themselves moved every batch at each of its passes and read each key
// through its inline-or-heap storage: a merge of some 20,000 batches spent
// 4 ms there, on the thread that the function tables' merges then wait
// for.
std::vector<DisplacedBatch*> in_key_order(std::vector<DisplacedBatch>& batches) {
  const std::size_t n = batches.size();
  std::vector<DisplacedBatch*> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = &batches[i];
  auto by_key = [](const DisplacedBatch& x, const DisplacedBatch& y) { return x.key < y.key; };
  if (std::is_sorted(batches.begin(), batches.end(), by_key)) return out;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  const bool short_keys =
      std::all_of(batches.begin(), batches.end(), [](const DisplacedBatch& b) { return b.key.size() <= 2; });
  if (short_keys) {
    // (has a first number, it, has a second, it): shorter keys first among
    // those they begin, as in a comparison number by number.
    struct Short {
      std::uint64_t first;
      std::uint64_t second;
      std::uint32_t length;
    };
    std::vector<Short> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
      const TaskKey& k = batches[i].key;
      keys[i] = {k.empty() ? 0 : k[0], k.size() < 2 ? 0 : k[1], static_cast<std::uint32_t>(k.size())};
    }
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      const Short& kx = keys[x];
      const Short& ky = keys[y];
      return std::tuple(kx.length >= 1, kx.first, kx.length >= 2, kx.second, x) <
             std::tuple(ky.length >= 1, ky.first, ky.length >= 2, ky.second, y);
    });
  } else {
    std::vector<std::size_t> starts(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) starts[i + 1] = starts[i] + batches[i].key.size();
    std::vector<std::uint64_t> flat;
    flat.reserve(starts[n]);
    for (const DisplacedBatch& b : batches) flat.insert(flat.end(), b.key.begin(), b.key.end());
    auto key = [&](std::size_t i) { return std::span<const std::uint64_t>(flat.data() + starts[i], flat.data() + starts[i + 1]); };
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      const std::span<const std::uint64_t> kx = key(x);
      const std::span<const std::uint64_t> ky = key(y);
      const auto cmp = std::lexicographical_compare_three_way(kx.begin(), kx.end(), ky.begin(), ky.end());
      return cmp != 0 ? cmp < 0 : x < y;
    });
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = &batches[order[i]];
  return out;
}

const char kDisplacedTableTag = 0;
const char kDisplacedBufferTag = 0;

}  // namespace displaced_table_detail

using displaced_table_detail::kGrandparentsAhead;
using displaced_table_detail::kLoadAheadRows;
using displaced_table_detail::kCompressParallelRows;
using displaced_table_detail::kParentsAhead;
using displaced_table_detail::kResolveChunk;
using displaced_table_detail::kUniteGroups;
using displaced_table_detail::kUniteParallelPairs;
using displaced_table_detail::kScratchCellsPerId;
using displaced_table_detail::in_key_order;
using displaced_table_detail::visit_loading_ahead;
using displaced_table_detail::unite_group;
using displaced_table_detail::dense_scratch;

const KindId DisplacedTable::kKind = &displaced_table_detail::kDisplacedTableTag;
const KindId DisplacedBuffer::kKind = &displaced_table_detail::kDisplacedBufferTag;

DisplacedTable::DisplacedTable() : pending_(std::make_shared<DisplacedQueue>()) {}

std::unique_ptr<DisplacedTable> DisplacedTable::with_reasons() {
  auto table = std::make_unique<DisplacedTable>();
  table->with_reasons_ = true;
  return table;
}

DisplacedTable::DisplacedTable(const DisplacedTable& other)
    : Table(),
      uf_(other.uf_),
      displaced_(other.displaced_),
      reasons_(other.reasons_),
      with_reasons_(other.with_reasons_),
      row_index_(other.row_index_),
      pending_(std::make_shared<DisplacedQueue>()),
      changed_(other.changed_),
      major_(other.major_) {}

std::unique_ptr<Table> DisplacedTable::dyn_clone() const { return std::unique_ptr<Table>(new DisplacedTable(*this)); }

std::unique_ptr<Rebuilder> DisplacedTable::rebuilder(std::span<const ColumnId> cols) const {
  return std::make_unique<DisplacedRebuilder>(std::vector<ColumnId>(cols.begin(), cols.end()), *this);
}

TableSpec DisplacedTable::spec() const {
  TableSpec spec;
  spec.uncacheable_columns.insert(ColumnId(1), true);
  spec.n_keys = 1;
  spec.n_vals = arity() - 1;
  spec.allows_delete = false;
  return spec;
}

void DisplacedTable::clear() {
  uf_.clear();
  if (!displaced_.empty()) ++major_;
  displaced_.clear();
  reasons_.clear();
  row_index_.clear();
}

Subset DisplacedTable::updates_since(Offset offset) const {
  return RowRange(RowId::from_usize(offset), row_count());
}

std::optional<Value> DisplacedTable::least_displaced(SubsetView rows) const {
  const std::optional<RowRange> bounds = rows.bounds();
  if (!bounds || bounds->empty()) return std::nullopt;
  if (bounds->end().index() > displaced_.size()) {
    throw corvane::InternalError(
        fmt::format("{} is beyond the {} rows of the union-find table", bounds->end(), displaced_.size()));
  }
  std::uint32_t least = std::numeric_limits<std::uint32_t>::max();
  if (rows.is_dense()) {
    for (std::size_t r = bounds->start().index(); r < bounds->end().index(); ++r) {
      least = std::min(least, displaced_[r].first.raw());
    }
  } else {
    for (RowId r : rows.sorted()) least = std::min(least, displaced_[r.index()].first.raw());
  }
  return Value(least);
}

std::array<Value, 4> DisplacedTable::row_at(RowId row) const {
  if (row.index() >= displaced_.size()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} rows of the union-find table", row, displaced_.size()));
  }
  auto [id, ts] = displaced_[row.index()];
  return {id, find(id), ts, with_reasons_ ? reasons_[row.index()] : Value(0)};
}

bool DisplacedTable::row_matches(const ScanConstraint& c, RowId row) const {
  const bool eq = c.kind() == ScanConstraint::Kind::Eq;
  if (c.col().index() >= arity() || (eq && c.r_col().index() >= arity())) {
    throw corvane::InternalError(
        fmt::format("constraint on a column beyond the {} columns of the union-find table", arity()));
  }
  std::array<Value, 4> r = row_at(row);
  return c.holds(r.data());
}

bool DisplacedTable::row_passes(RowId row, std::span<const ScanConstraint> cs) const {
  if (cs.empty()) (void)row_at(row);
  for (const ScanConstraint& c : cs) {
    if (!row_matches(c, row)) return false;
  }
  return true;
}

TimestampSearch DisplacedTable::timestamp_range(Value ts) const {
  if (displaced_.empty()) return {false, RowRange(), RowId(0)};
  auto by_ts = [](const std::pair<Value, Value>& p) { return p.second; };
  auto lo = std::lower_bound(displaced_.begin(), displaced_.end(), ts,
                             [&](const auto& p, Value v) { return by_ts(p) < v; });
  auto hi = std::upper_bound(displaced_.begin(), displaced_.end(), ts,
                             [&](Value v, const auto& p) { return v < by_ts(p); });
  const RowId a = RowId::from_usize(static_cast<std::size_t>(lo - displaced_.begin()));
  const RowId b = RowId::from_usize(static_cast<std::size_t>(hi - displaced_.begin()));
  if (lo != hi) return {true, RowRange(a, b), RowId(0)};
  return {false, RowRange(), b};
}

std::optional<Subset> DisplacedTable::constraint_subset(const ScanConstraint& c) const {
  using Kind = ScanConstraint::Kind;
  if (c.kind() == Kind::Eq) return std::nullopt;
  const std::size_t col = c.col().index();
  if (c.kind() == Kind::EqConst && col == 0) {
    std::optional<RowId> row = row_of(c.val());
    if (!row) return Subset(RowRange());
    return Subset(RowRange(*row, row->next()));
  }
  if (col != 2) return std::nullopt;
  TimestampSearch t = timestamp_range(c.val());
  const RowId start = t.found ? t.range.start() : t.position;
  const RowId end = t.found ? t.range.end() : t.position;
  switch (c.kind()) {
    case Kind::EqConst:
      if (!t.found) return std::nullopt;
      return Subset(t.range);
    case Kind::LtConst: return Subset(RowRange(RowId(0), start));
    case Kind::LeConst: return Subset(RowRange(RowId(0), end));
    case Kind::GtConst: return Subset(RowRange(end, row_count()));
    case Kind::GeConst: return Subset(RowRange(start, row_count()));
    case Kind::Eq: break;
  }
  return std::nullopt;
}

std::optional<std::pair<Pooled<kValueVecs>, RowId>> DisplacedTable::get_row(std::span<const Value> key) const {
  if (key.size() != 1) throw corvane::InternalError("attempt to lookup a row with the wrong key");
  std::optional<RowId> row = row_of(key[0]);
  if (!row) return std::nullopt;
  std::array<Value, 4> r = row_at(*row);
  return std::make_pair(pooled_values(r.data(), arity()), *row);
}

std::optional<Value> DisplacedTable::lookup(std::span<const Value> key, ColumnId col) const {
  if (key.size() != 1) throw corvane::InternalError("attempt to lookup a row with the wrong key");
  if (col.index() == 1) return find(key[0]);
  if (col.index() >= arity()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the union-find table", col, arity()));
  }
  std::optional<RowId> row = row_of(key[0]);
  if (!row) return std::nullopt;
  return row_at(*row)[col.index()];
}

bool DisplacedTable::insert(std::span<const Value> row) {
  if (row.size() != arity()) throw corvane::InternalError("attempt to insert a row with the wrong arity");
  // The index and the union-find take their form for the union before
  // the union-find enters its ids: a dense union-find had first grown its
  // array to a new id far beyond it (to turn sparse at once, as the index
  // did, for a detection's unions of its newest terms), copying and
  // faulting in an entry for every id below it.
  const std::uint32_t a = uf_.find_mut_within(row[0].raw());
  const std::uint32_t b = uf_.find_mut_within(row[1].raw());
  if (a == b) {
    // The one id twice, entered as a union of two would enter it.
    (void)uf_.find_mut(a);
    return false;
  }
  if (!displaced_.empty() && row[2] < displaced_.back().second) {
    throw corvane::InternalError("must insert rows with increasing timestamps");
  }
  const RowId entry = RowId::from_usize(displaced_.size());
  const std::uint32_t child = std::max(a, b);
  row_index_.make_room(child, displaced_.size() + 1, [&] {
    return std::span<const std::pair<Value, Value>>(displaced_.data(), displaced_.size());
  });
  match_index_form();
  (void)uf_.union_(a, b);
  reserve_on_pool(displaced_, displaced_.size() + 1);
  displaced_.emplace_back(Value(child), row[2]);
  if (with_reasons_) {
    reserve_on_pool(reasons_, reasons_.size() + 1);
    reasons_.push_back(row[3]);
  }
  row_index_.set(child, entry);
  return true;
}

void DisplacedTable::match_index_form() {
  if (row_index_.dense() == uf_.dense()) return;
  if (row_index_.dense()) {
    uf_.to_dense();
  } else {
    uf_.to_sparse();
  }
}

ResolvedPairs DisplacedTable::resolve_to_roots(std::span<DisplacedBatch* const> batches) const {
  std::vector<std::size_t> starts;
  std::size_t total = 0;
  bool uniform = true;
  for (const DisplacedBatch* batch : batches) {
    starts.push_back(total);
    total += batch->rows->size();
    if (batch->rows->arity() != arity()) uniform = false;
  }
  // Unions only join classes, so a pair in one class now is in one class
  // when its turn comes, and one that is not has the same roots then as
  // the classes of these roots. Reading the union-find while nobody writes
  // it, the pool finds every staged pair's roots; the serial pass after it
  // reads only the pairs still apart, which each chunk copies out in
  // staging order. A row of another arity faults in the serial pass, after
  // the rows before it: with one, every staged row goes there.
  const std::size_t chunk = parallel_chunk_size(total, kResolveChunk);
  std::vector<std::vector<Value>> apart_rows(uniform ? (total + chunk - 1) / chunk : 0);
  std::vector<char> rising(apart_rows.size(), 1);
  std::atomic<std::uint32_t> largest{0};
  std::atomic<std::size_t> apart{0};
  parallel_for(
      total,
      [&](std::size_t begin, std::size_t end) {
        std::size_t b = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin()) - 1;
        std::uint32_t chunk_largest = 0;
        std::size_t chunk_apart = 0;
        std::vector<Value>* out = uniform ? &apart_rows[begin / chunk] : nullptr;
        bool chunk_rising = true;
        for (std::size_t i = begin; i < end; ++b) {
          RowBuffer& rows = *batches[b]->rows;
          const std::size_t stop = std::min(end - starts[b], rows.size());
          if (rows.arity() < 2) {
            i = starts[b] + stop;
            continue;
          }
          // The pairs' ids are anywhere in the union-find: their parent
          // entries are loaded a few rows ahead of the finds.
          auto load = [&](std::size_t r) {
            std::span<const Value> later = rows.get_row(RowId::from_usize(r));
            prefetch_find(later[0]);
            prefetch_find(later[1]);
          };
          visit_loading_ahead(i - starts[b], stop, kParentsAhead, load, [&](std::size_t r) {
            std::span<Value> row = rows.get_row_mut(RowId::from_usize(r));
            chunk_largest = std::max({chunk_largest, row[0].raw(), row[1].raw()});
            const Value root_a(uf_.find(row[0].raw()));
            const Value root_b(uf_.find(row[1].raw()));
            // Copied out, the rows are not read again: only the serial
            // pass over the batches themselves needs their roots written.
            if (out == nullptr) {
              row[0] = root_a;
              row[1] = root_b;
            }
            if (root_a == root_b) return;
            ++chunk_apart;
            if (out == nullptr) return;
            const std::size_t at = out->size();
            if (at != 0 && row[2] < (*out)[at - row.size() + 2]) chunk_rising = false;
            out->insert(out->end(), row.begin(), row.end());
            (*out)[at] = root_a;
            (*out)[at + 1] = root_b;
          });
          i = starts[b] + stop;
        }
        if (out != nullptr && !chunk_rising) rising[begin / chunk] = 0;
        apart.fetch_add(chunk_apart, std::memory_order_relaxed);
        std::uint32_t seen = largest.load(std::memory_order_relaxed);
        while (seen < chunk_largest && !largest.compare_exchange_weak(seen, chunk_largest, std::memory_order_relaxed)) {
        }
      },
      kResolveChunk);
  ResolvedPairs pairs{largest.load(), apart.load(), std::nullopt, std::move(rising)};
  if (uniform) pairs.apart_rows = std::move(apart_rows);
  return pairs;
}

void DisplacedTable::unite_rows(std::span<const Value> values, std::size_t width, bool skip_joined) {
  const std::size_t n = values.size() / width;
  // The pairs' ids are anywhere in the union-find and in the row index:
  // their entries are loaded a few pairs ahead of the unions that read and
  // write them.
  auto load = [&](std::size_t j) {
    if (width < 2) return;
    for (const Value id : values.subspan(j * width, 2)) {
      prefetch_find(id);
      row_index_.prefetch(id.raw());
    }
  };
  visit_loading_ahead(0, n, kParentsAhead, load, [&](std::size_t i) {
    std::span<const Value> row = values.subspan(i * width, width);
    if (skip_joined && width == arity() && row[0] == row[1]) return;
    if (insert(row)) changed_ = true;
  });
}

bool DisplacedTable::unite_apart_on_pool(const std::vector<std::vector<Value>>& pairs, std::span<const char> rising,
                                         std::size_t apart, std::uint32_t largest) {
  // Marks a pair already joined when its turn came; no displaced id can be
  // it, since pairs naming it stay with the serial pass.
  constexpr std::uint32_t kJoined = std::numeric_limits<std::uint32_t>::max();
  if (largest == kJoined) return false;
  const std::size_t width = arity();
  const std::size_t chunks = pairs.size();
  std::vector<std::size_t> starts(chunks + 1, 0);
  for (std::size_t c = 0; c < chunks; ++c) starts[c + 1] = starts[c] + pairs[c].size() / width;
  if (starts[chunks] != apart) throw corvane::InternalError("the pairs apart were miscounted");
  auto pair_at = [&](std::size_t c, std::size_t j) { return std::span<const Value>(pairs[c]).subspan(j * width, width); };
  // The serial pass faults at the first union whose timestamp falls; with
  // the timestamps of all these pairs rising none can. Within a chunk the
  // root finding saw it as it copied the chunk's pairs out; here the
  // chunks are checked against each other.
  if (rising.size() != chunks) throw corvane::InternalError("the pairs apart were miscounted");
  std::optional<Value> last_ts;
  if (!displaced_.empty()) last_ts = displaced_.back().second;
  for (std::size_t c = 0; c < chunks; ++c) {
    if (starts[c + 1] == starts[c]) continue;
    if (rising[c] == 0 || (last_ts && pair_at(c, 0)[2] < *last_ts)) return false;
    last_ts = pair_at(c, starts[c + 1] - starts[c] - 1)[2];
  }

  // The classes the pairs join, in a scratch union-find over their ids
  // that every task unites into at once: each link points a root at a
  // smaller one by a compare-and-swap, so the classes, each named by its
  // smallest id, are the same whatever order the links land in. A cell
  // holds one more than its id's parent, zero for a root, so that clearing
  // the cells makes every id its own root.
  const std::size_t cells = std::size_t{largest} + 1;
  // Cleared whole, the cells are the table's own, kept from one merge to
  // the next with their pages: fresh for each merge, the first touches of
  // their pages had been most of a later merge's unions at 15 threads,
  // which then took longer than the serial pass. Cleared through the
  // pairs, a thin merge uses those cells too when they are large enough,
  // their pages being in already, and otherwise cells of its own on
  // ordinary pages, where its cells touch as few of them as it can.
  const bool clear_whole = cells <= 2 * apart * kScratchCellsPerId;
  std::unique_ptr<std::uint32_t[]> thin_cells;
  const bool kept_cells = clear_whole || unite_cells_.capacity() >= cells;
  if (kept_cells) {
    unite_cells_.resize(cells);
  } else {
    thin_cells = std::make_unique_for_overwrite<std::uint32_t[]>(cells);
  }
  std::uint32_t* const scratch = kept_cells ? unite_cells_.data() : thin_cells.get();
  auto cell = [&](std::uint32_t id) { return std::atomic_ref<std::uint32_t>(scratch[id]); };
  auto root_of = [&](std::uint32_t id) {
    for (std::uint32_t up = cell(id).load(std::memory_order_acquire); up != 0; up = cell(id).load(std::memory_order_acquire)) {
      // Halving: a failed swap only means another task moved it first.
      const std::uint32_t parent = up - 1;
      const std::uint32_t above = cell(parent).load(std::memory_order_acquire);
      const std::uint32_t grandparent = above == 0 ? parent : above - 1;
      if (above != 0) cell(id).compare_exchange_weak(up, above, std::memory_order_acq_rel, std::memory_order_acquire);
      id = grandparent;
    }
    return id;
  };
  // The scratch cells of a chunk's ids are as scattered as the ids: each
  // pass loads them a few pairs ahead.
  auto each_pair = [&](auto&& visit) {
    parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
      for (std::size_t c = begin; c < end; ++c) {
        auto load = [&](std::size_t j) {
          std::span<const Value> later = pair_at(c, j);
          prefetch_read(&scratch[later[0].raw()]);
          prefetch_read(&scratch[later[1].raw()]);
        };
        visit_loading_ahead(0, starts[c + 1] - starts[c], kParentsAhead, load,
                            [&](std::size_t j) { visit(c, j, pair_at(c, j)); });
      }
    });
  };
  if (clear_whole) {
    for_pieces_on_pool(cells, [&](std::size_t begin, std::size_t end) { std::fill(&scratch[begin], &scratch[end - 1] + 1, 0u); });
  } else {
    each_pair([&](std::size_t, std::size_t, std::span<const Value> p) {
      cell(p[0].raw()).store(0, std::memory_order_relaxed);
      cell(p[1].raw()).store(0, std::memory_order_relaxed);
    });
  }
  each_pair([&](std::size_t, std::size_t, std::span<const Value> p) {
    std::uint32_t a = p[0].raw();
    std::uint32_t b = p[1].raw();
    while (true) {
      a = root_of(a);
      b = root_of(b);
      if (a == b) return;
      if (a < b) std::swap(a, b);
      std::uint32_t expected = 0;
      if (cell(a).compare_exchange_strong(expected, b + 1, std::memory_order_acq_rel, std::memory_order_acquire)) return;
    }
  });

  // Each pair dealt to its class's group, in staging order within the
  // group: chunk by chunk, each chunk's pairs of a group after those of the
  // chunks before it.
  std::vector<std::size_t> at(chunks * kUniteGroups, 0);
  RemappedArray<std::uint8_t> group_of = dense_scratch<std::uint8_t>(apart);
  static_assert(kUniteGroups <= 256);
  each_pair([&](std::size_t c, std::size_t j, std::span<const Value> p) {
    const std::size_t g = unite_group(root_of(p[0].raw()));
    group_of[starts[c] + j] = static_cast<std::uint8_t>(g);
    ++at[c * kUniteGroups + g];
  });
  std::vector<std::size_t> group_start(kUniteGroups + 1, 0);
  std::size_t placed = 0;
  for (std::size_t g = 0; g < kUniteGroups; ++g) {
    group_start[g] = placed;
    for (std::size_t c = 0; c < chunks; ++c) placed += std::exchange(at[c * kUniteGroups + g], placed);
  }
  group_start[kUniteGroups] = placed;
  // Beside each pair's place in staging order, its two ids, copied into
  // group order so that a group reads its pairs front to back.
  RemappedArray<std::uint32_t> order = dense_scratch<std::uint32_t>(apart);
  RemappedArray<std::uint32_t> grouped = dense_scratch<std::uint32_t>(2 * apart);
  parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      std::size_t* next = &at[c * kUniteGroups];
      for (std::size_t i = starts[c]; i < starts[c + 1]; ++i) {
        const std::size_t k = next[group_of[i]]++;
        std::span<const Value> p = pair_at(c, i - starts[c]);
        order[k] = static_cast<std::uint32_t>(i);
        grouped[2 * k] = p[0].raw();
        grouped[2 * k + 1] = p[1].raw();
      }
    }
  });

  // Each group's unions in staging order, as the serial pass makes them:
  // a union reads and writes only the union-find entries of its class, so
  // the groups meet in no entry. Each records the id it displaced.
  RemappedArray<std::uint32_t> displaced = dense_scratch<std::uint32_t>(apart);
  // The ids were roots before the merge, so a find takes a step or two
  // from an entry anywhere in the union-find: each group loads its pairs'
  // entries a few pairs ahead, within its own classes.
  parallel_for(kUniteGroups, [&](std::size_t begin, std::size_t end) {
    for (std::size_t g = begin; g < end; ++g) {
      auto load = [&](std::size_t k) {
        prefetch_find(Value(grouped[2 * k]));
        prefetch_find(Value(grouped[2 * k + 1]));
      };
      visit_loading_ahead(group_start[g], group_start[g + 1], kParentsAhead, load, [&](std::size_t k) {
        const std::uint32_t a = uf_.find_mut(grouped[2 * k]);
        const std::uint32_t b = uf_.find_mut(grouped[2 * k + 1]);
        displaced[order[k]] = a == b ? kJoined : uf_.union_(a, b).second;
      });
    }
  });

  // The rows in staging order, each union's where the serial pass puts it.
  std::vector<std::size_t> made(chunks + 1, 0);
  parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      made[c + 1] = static_cast<std::size_t>(
          std::count_if(displaced.data() + starts[c], displaced.data() + starts[c + 1], [](std::uint32_t d) { return d != kJoined; }));
    }
  });
  for (std::size_t c = 0; c < chunks; ++c) made[c + 1] += made[c];
  const std::size_t before = displaced_.size();
  (void)RowId::from_usize(before + made[chunks]);
  // Left unwritten: the loop below sets every new row.
  reserve_on_pool(displaced_, before + made[chunks]);
  displaced_.resize(before + made[chunks]);
  if (with_reasons_) {
    reserve_on_pool(reasons_, before + made[chunks]);
    reasons_.resize(before + made[chunks]);
  }
  // The merge made room for the pairs' ids in the index before this.
  const bool dense_index = row_index_.dense();
  parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      std::size_t row = before + made[c];
      for (std::size_t i = starts[c]; i < starts[c + 1]; ++i) {
        if (displaced[i] == kJoined) continue;
        std::span<const Value> p = pair_at(c, i - starts[c]);
        displaced_[row] = {Value(displaced[i]), p[2]};
        if (with_reasons_) reasons_[row] = p[3];
        if (dense_index) row_index_.set(displaced[i], RowId::from_usize(row));
        ++row;
      }
    }
  });
  // A hashed index after the rows, serially: its slots are not cut by
  // chunk, and its ids are few.
  if (!dense_index) {
    for (std::size_t r = before; r < displaced_.size(); ++r) {
      row_index_.set(displaced_[r].first.raw(), RowId::from_usize(r));
    }
  }
  if (made[chunks] != 0) changed_ = true;
  return true;
}

MergeResult DisplacedTable::merge(ExecutionState& state) {
  (void)state;
  // Batches in task-key order: the unions, and so which root stays and the
  // order of the displaced rows, do not depend on which task flushed first.
  std::vector<DisplacedBatch> batches;
  if (sealed_) {
    batches = std::move(*sealed_);
    sealed_.reset();
  } else {
    batches = pending_->take_all();
  }
  std::vector<DisplacedBatch*> ordered = in_key_order(batches);
  const std::size_t before = displaced_.size();
  std::size_t staged = 0;
  for (const DisplacedBatch* batch : ordered) staged += batch->rows->size();
  const bool resolved = should_parallelize_large(staged);
  // Frees the staged batches beside the rest of the merge, once the pairs
  // apart are copied out of them (declared after them, so that a fault
  // waits for it before they go).
  TaskScope dropping;
  std::optional<std::vector<std::vector<Value>>> apart_rows;
  std::vector<char> apart_rising;
  std::size_t pairs_apart = 0;
  std::uint32_t pairs_largest = 0;
  if (resolved) {
    ResolvedPairs pairs = resolve_to_roots(ordered);
    apart_rows = std::move(pairs.apart_rows);
    apart_rising = std::move(pairs.rising);
    pairs_apart = pairs.apart;
    pairs_largest = pairs.largest;
    // The serial pass passes over pairs it would have entered into the
    // union-find: entering the largest id of all gives it the same size.
    // Its new entries are made on the pool first.
    auto grow_ids = [&] {
      uf_.reserve_ids(pairs.largest, [](std::size_t n, auto&& piece) { for_pieces_on_pool(n, piece); });
      (void)uf_.find_mut(pairs.largest);
    };
    // Room for every union the pairs can make, at once rather than by
    // doubling as they are made; still at least doubling, so that a run of
    // merges does not move the rows at each.
    auto grow_rows = [&] {
      reserve_on_pool(displaced_, before + pairs.apart);
      if (with_reasons_) reserve_on_pool(reasons_, before + pairs.apart);
    };
    auto grow_index = [&] {
      row_index_.make_room(pairs.largest, before + pairs.apart,
                           [&] { return std::span<const std::pair<Value, Value>>(displaced_.data(), before); });
    };
    // With the pairs still apart copied out, the staged batches are read
    // no more: they are freed now, on the pool beside the growth and the
    // unions, rather than after the unions, so that their storage is not
    // held beside the unions' scratch arrays. Freeing some 20,000 of them
    // takes longer than the growth, and the growth waiting for it had held
    // up the unions by as much.
    auto drop_batches = [&] {
      ordered.clear();
      drop_on_pool(batches, staged, kDropChunk, [](DisplacedBatch& b) {
        if (b.rows) b.rows->free_storage();
      });
    };
    // The arrays grow at once when more than one does: each growth is
    // bound by the faults of its fresh pages, and one after another their
    // loops left most of the pool idle at the start and end of each.
    const bool drop_early = apart_rows.has_value();
    const bool on_threads = thread_count() > 1;
    if (drop_early && on_threads) dropping.spawn(drop_batches);
    const int growing = int{uf_.dense() && pairs.largest >= uf_.size()} + int{before + pairs.apart > displaced_.capacity()} +
                        int{row_index_.grows(pairs.largest)};
    if (growing >= 2 && on_threads) {
      TaskScope scope;
      scope.spawn(grow_ids);
      scope.spawn(grow_rows);
      // A hashed index may read the rows, which grow_rows may move.
      if (row_index_.dense()) grow_index();
      scope.wait();
    } else {
      grow_ids();
      grow_rows();
    }
    grow_index();
    match_index_form();
    if (drop_early && !on_threads) drop_batches();
  }
  // A sparse union-find adds a slot at each union, one at a time.
  const bool on_pool = apart_rows && pairs_apart >= kUniteParallelPairs && thread_count() > 1 && uf_.dense() &&
                       unite_apart_on_pool(*apart_rows, apart_rising, pairs_apart, pairs_largest);
  if (apart_rows && !on_pool) {
    for (const std::vector<Value>& rows : *apart_rows) unite_rows(rows, arity(), false);
  } else if (!apart_rows) {
    // Room for a row for every staged union, at once: the serial pass adds
    // its rows one by one, and at one thread a detection's merge of 30,000
    // unions had grown them a dozen times by doubling, copying the rows
    // into fresh storage at each. Room no union takes is never touched.
    reserve_on_pool(displaced_, before + staged);
    if (with_reasons_) reserve_on_pool(reasons_, before + staged);
    for (DisplacedBatch* batch : ordered) unite_rows(batch->rows->raw(), batch->rows->arity(), resolved);
  }
  // Readers (rows, lookups, rebuilders) use the read-only find, which walks
  // the whole path: without this, a chain of unions made in one merge would
  // make a rebuild quadratic in its length.
  const std::size_t made = displaced_.size() - before;
  if (made >= kCompressParallelRows && thread_count() > 1) {
    parallel_for(
        made,
        [&](std::size_t begin, std::size_t end) {
          for (std::size_t r = before + begin; r < before + end; ++r) uf_.compress_shared(displaced_[r].first.raw());
        },
        kResolveChunk);
  } else {
    for (std::size_t r = before; r < displaced_.size(); ++r) uf_.compress(displaced_[r].first.raw());
  }
  dropping.wait();
  drop_on_pool(batches, staged, kDropChunk, [](DisplacedBatch& b) {
    if (b.rows) b.rows->free_storage();
  });
  if (apart_rows) drop_on_pool(*apart_rows, staged, 1, [](std::vector<Value>& v) { std::vector<Value>().swap(v); });
  const bool changed = std::exchange(changed_, false);
  return {changed, changed};
}

std::unique_ptr<MutationBuffer> DisplacedTable::new_buffer() const {
  return std::make_unique<DisplacedBuffer>(pending_, arity());
}

void DisplacedTable::take_staged_writes(Table& from) {
  auto& source = dynamic_cast<DisplacedTable&>(from);
  pending_ = std::exchange(source.pending_, std::make_shared<DisplacedQueue>());
  sealed_ = std::exchange(source.sealed_, std::nullopt);
}

void DisplacedTable::seal_staged_writes() {
  // The queue's vector is taken whole: popping its batches one by one, each
  // under the queue's lock, held back the function tables' merges, which
  // start only once the unions are sealed, by a millisecond or two for the
  // 20,000 batches of a large saturation step.
  std::vector<DisplacedBatch> queued = pending_->take_all();
  if (!sealed_) {
    sealed_ = std::move(queued);
    return;
  }
  sealed_->insert(sealed_->end(), std::make_move_iterator(queued.begin()), std::make_move_iterator(queued.end()));
}

DisplacedBuffer::~DisplacedBuffer() {
  try {
    if (std::shared_ptr<DisplacedQueue> queue = pending_.lock()) {
      queue->push(DisplacedBatch{next_position_key(), std::move(rows_)});
    }
  } catch (...) {
    // A destructor must not throw; the rows are lost only when memory is.
  }
}

void DisplacedBuffer::rewrite_staged(bool removal, std::span<const StagedValue> values) {
  for (const StagedValue& s : values) {
    if (removal || s.row >= rows_.size() || s.col >= rows_.arity()) {
      throw corvane::InternalError(fmt::format("no value was staged at column {} of row {}", s.col, s.row));
    }
    rows_.get_row_mut(RowId(s.row))[s.col] = s.value;
  }
}

void DisplacedBuffer::stage_remove(std::span<const Value> key) {
  (void)key;
  throw corvane::InternalError("attempting to remove data from a DisplacedTable");
}

void DisplacedRebuilder::rebuild_rows(const RowStore& buf, std::size_t start, std::size_t end,
                                      IdTaggedRowBuffer& out, ExecutionState& state) const {
  (void)state;
  if (start >= end) return;
  if (end > buf.size()) {
    throw corvane::InternalError(fmt::format("rebuilding rows up to {} of a buffer of {} rows", end, buf.size()));
  }
  for (ColumnId c : cols_) {
    if (c.index() >= buf.arity()) {
      throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the rows to rebuild", c, buf.arity()));
    }
  }
  absl::InlinedVector<Value, 8> scratch(buf.arity());
  auto ahead = [&](std::size_t j, auto&& load) {
    if (j >= end) return;
    std::span<const Value> row = buf.get_row(RowId::from_usize(j));
    if (row[0] == kStale) return;
    for (ColumnId c : cols_) load(row[c.index()]);
  };
  auto parents = [&](Value v) { table_.prefetch_find(v); };
  auto grandparents = [&](Value v) { table_.prefetch_find_parent(v); };
  const bool load_ahead = end - start >= kLoadAheadRows;
  if (load_ahead) {
    for (std::size_t j = start; j < start + kParentsAhead; ++j) ahead(j, parents);
    for (std::size_t j = start; j < start + kGrandparentsAhead; ++j) ahead(j, grandparents);
  }
  for (std::size_t i = start; i < end; ++i) {
    if (load_ahead) {
      ahead(i + kParentsAhead, parents);
      ahead(i + kGrandparentsAhead, grandparents);
    }
    std::span<const Value> row = buf.get_row(RowId::from_usize(i));
    // A stale row is passed over: restaging drops it whatever it holds.
    if (row[0] == kStale) continue;
    // Each id is found once: the row is copied out at its first id that
    // moved and the later ids' finds go straight into the copy. Finding a
    // changed row's ids again had been a second find of each, and a
    // detection's rebuild changes one row in four.
    bool changed = false;
    for (ColumnId c : cols_) {
      const Value canon = table_.find(row[c.index()]);
      if (canon == row[c.index()]) continue;
      if (!changed) std::copy(row.begin(), row.end(), scratch.begin());
      changed = true;
      scratch[c.index()] = canon;
    }
    if (!changed) continue;
    out.add_row(RowId::from_usize(i), scratch);
  }
}

void DisplacedRebuilder::rebuild_subset(const Table& table, const TableWrapper& wrapper, SubsetView subset,
                                        IdTaggedRowBuffer& out, ExecutionState& state) const {
  (void)state;
  const std::size_t before = out.size();
  if (wrapper.scan_bounded(table, subset, 0, std::numeric_limits<std::size_t>::max(), out)) {
    throw corvane::InternalError("an unbounded scan did not finish in one call");
  }
  const std::size_t after = out.size();
  if (after > std::numeric_limits<std::uint32_t>::max()) {
    throw corvane::InternalError("row buffer sizes should fit in a u32");
  }
  for (std::size_t i = before; i < after; ++i) {
    const RowId r = RowId::from_usize(i);
    std::span<Value> values = out.values_mut(r);
    bool changed = false;
    for (ColumnId c : cols_) {
      if (c.index() >= values.size()) {
        throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the rows to rebuild", c, values.size()));
      }
      Value canon = table_.find(values[c.index()]);
      if (canon != values[c.index()]) {
        values[c.index()] = canon;
        changed = true;
      }
    }
    if (!changed) out.set_stale(r);
  }
}

bool DisplacedRebuilder::rebuild_values(std::span<Value> values) const {
  bool changed = false;
  for (Value& v : values) {
    Value canon = table_.find(v);
    if (canon != v) {
      v = canon;
      changed = true;
    }
  }
  return changed;
}

}  // namespace sarvik
