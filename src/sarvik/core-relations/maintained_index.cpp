// Refreshes of maintained indexes, sequential and on the build pool.
#include "sarvik/core-relations/maintained_index.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "sarvik/concurrency/worker_pool.h"

namespace sarvik {
namespace maintained_index_detail {

template <class Index>
Index make_index(std::size_t columns) {
  // Only the tuple index must know its key width up front; the others are built empty whatever the
  // number of columns.
  if constexpr (std::is_same_v<Index, KeyTupleIndex>) {
    return KeyTupleIndex(columns);
  } else {
    (void)columns;
    return Index();
  }
}

// The projected columns of a row form one key here, where the two overloads below hand the whole
// tagged buffer to the index.
void add_scanned(KeyTupleIndex& index, const IdTaggedRowBuffer& rows) {
  rows.for_each([&](std::span<const Value> key, RowId row) { index.add_row(key, row); });
}
void add_scanned(ValueIndex& index, const IdTaggedRowBuffer& rows) { index.add_tagged_rows(rows); }
void add_scanned(RebuildIndex& index, const IdTaggedRowBuffer& rows) { index.add_tagged_rows(rows); }

// One shard's staged batches of a parallel build, each with the RowId of
// its first row; batches cover disjoint ascending stretches of the subset.
struct BuildQueue {
  // Guards `batches` while partition tasks append in parallel. The fill phase goes without it, as
  // every such task has finished by then.
  std::mutex lock;
  std::vector<std::pair<RowId, std::unique_ptr<IdTaggedRowBuffer>>> batches;
};

}  // namespace maintained_index_detail

using maintained_index_detail::add_scanned;
using maintained_index_detail::BuildQueue;
using maintained_index_detail::make_index;

template <class Index>
MaintainedIndex<Index>::MaintainedIndex(std::vector<ColumnId> key_columns)
    : key_columns_(std::move(key_columns)), index_(make_index<Index>(key_columns_.size())) {}

template <class Index>
void MaintainedIndex<Index>::refresh(const Table& table, const TableWrapper& wrapper) {
  const TableVersion v = table.version();
  if (v == version_) return;
  Subset subset;
  if (v.major != version_.major) {
    index_.clear();
    subset = table.all();
  } else {
    subset = table.updates_since(version_.minor.index());
  }
  // Exactly 20,000 rows still build sequentially, and so does any number when there is one thread.
  if (subset.size() > kIndexParallelThreshold && thread_count() > 1) {
    build_parallel(table, wrapper, subset.as_view());
  } else {
    build_sequential(table, wrapper, subset.as_view());
  }
  // A maintained index lives as long as its table, and the blocks its
  // entries outgrew had stayed in its arenas: some 6 MB of a proof run's
  // peak, whose value indexes are some 46 MB.
  if constexpr (std::is_same_v<Index, ValueIndex>) index_.pack();
  // Stored last, because the choice of subset above compares against the version of the previous
  // refresh.
  version_ = v;
}

template <class Index>
void MaintainedIndex<Index>::build_sequential(const Table& table, const TableWrapper& wrapper, SubsetView subset) {
  // With a single column the wrapper may fill the value index directly; when it returns false, the
  // scan below does the work.
  if constexpr (std::is_same_v<Index, ValueIndex>) {
    if (key_columns_.size() == 1 && wrapper.add_to_value_index(table, subset, key_columns_[0], index_)) return;
  }
  IdTaggedRowBuffer rows(key_columns_.size());
  Offset at = 0;
  while (true) {
    rows.clear();
    std::optional<Offset> next = wrapper.scan_project(table, subset, key_columns_, at, kIndexScanBatch, {}, rows);
    add_scanned(index_, rows);
    // Tested only after the rows are added, since the scan that reports no next offset can still
    // have delivered rows.
    if (!next) break;
    at = *next;
  }
}

// Scanning runs on alone while spawned tasks split finished batches by shard; once all are split,
// each shard is filled by a single task. Within a shard, rows arrive in ascending order, as in the
// sequential build.
template <class Index>
void MaintainedIndex<Index>::build_parallel(const Table& table, const TableWrapper& wrapper, SubsetView subset) {
  constexpr bool kKeyed = std::is_same_v<Index, KeyTupleIndex>;
  const std::size_t shards = index_.shard_count();
  std::vector<BuildQueue> queues(shards);
  // A scan leaves at most one batch per shard, so this is room for all of them: 20,001 rows give
  // 19 + 1 = 20, the number of scans of 1,024 positions. Appends under the lock then need not
  // reallocate.
  for (BuildQueue& q : queues) q.batches.reserve((subset.size() >> 10) + 1);
  const std::size_t staged_arity = kKeyed ? key_columns_.size() : 1;

  run_in_index_build_pool([&] {
    {
      TaskScope scope;
      Offset at = 0;
      while (true) {
        // Each scan gets a buffer of its own, which its task keeps alive by holding the pointer by
        // value. The next scan may start before that task has run.
        auto rows = std::make_shared<IdTaggedRowBuffer>(key_columns_.size());
        std::optional<Offset> next = wrapper.scan_project(table, subset, key_columns_, at, kIndexScanBatch, {}, *rows);
        scope.spawn([&, rows] {
          std::vector<std::unique_ptr<IdTaggedRowBuffer>> staged(shards);
          auto stage = [&](std::size_t s, std::span<const Value> key, RowId row) {
            // Created on the first row for the shard, so a staged buffer is never empty and
            // reading its row 0 below is valid.
            if (!staged[s]) staged[s] = std::make_unique<IdTaggedRowBuffer>(staged_arity);
            staged[s]->add_row(row, key);
          };
          rows->for_each([&](std::span<const Value> values, RowId row) {
            if constexpr (kKeyed) {
              stage(index_.shard_of_hash(Index::hash_of(values)), values, row);
            } else {
              // Each indexed column is staged separately: a row holding 7 and 9 goes out twice
              // under the same RowId, possibly to two shards.
              for (const Value& v : values) stage(index_.shard_of_hash(Index::hash_of(v)), {&v, 1}, row);
            }
          });
          for (std::size_t s = 0; s < shards; ++s) {
            if (!staged[s]) continue;
            RowId first = staged[s]->get_row(RowId(0)).second;
            std::lock_guard<std::mutex> hold(queues[s].lock);
            queues[s].batches.emplace_back(first, std::move(staged[s]));
          }
        });
        if (!next) break;
        at = *next;
      }
      // The queues must be complete before the fill phase sorts and reads them without locking.
      scope.wait();
    }
    parallel_for(shards, [&](std::size_t begin, std::size_t end) {
      for (std::size_t s = begin; s < end; ++s) {
        auto& batches = queues[s].batches;
        // Tasks finish in any order, so batches starting at rows 2048, 0 and 1024 may be queued
        // that way. Since batches do not overlap, sorting by first row restores the order of the
        // whole subset.
        std::sort(batches.begin(), batches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto& shard = index_.shard(s);
        for (auto& [first, rows] : batches) {
          rows->for_each([&](std::span<const Value> values, RowId row) {
            if constexpr (kKeyed) {
              shard.add(Index::hash_of(values), values, row);
            } else {
              shard.add(values[0], row);
            }
          });
        }
        batches.clear();
      }
    });
  });
}

// The members are defined in this file, so a further index type needs a line here as well as its
// extern declaration in the header.
template class MaintainedIndex<KeyTupleIndex>;
template class MaintainedIndex<ValueIndex>;
template class MaintainedIndex<RebuildIndex>;

}  // namespace sarvik
