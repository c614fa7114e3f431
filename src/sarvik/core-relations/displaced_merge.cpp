// The union-find table's merge of many staged unions on the pool, class by
// class.
//
// The unions one merge makes are a sequence of pairs; a pair only ever
// meets the pairs of its own class (the ids it ends up joined with), so
// the unions of two classes touch disjoint parts of the union-find. The
// merge finds the classes the staged pairs make, sends every class's
// pairs, in staging order, to one of a fixed number of groups, and lets
// each group make its unions on its own: the union-find, which root stays,
// the displaced ids and their paths are then those of making every union
// in staging order. The rows are published in staging order after it.
#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/union-find/concurrent_union_find.h"

namespace sarvik {
namespace displaced_merge_detail {

// Staged rows (and then pairs) per chunk of a pass: fixed, so the chunks
// are the same at every thread count.
constexpr std::size_t kChunk = 4096;
// Groups of classes, each united by one task: enough that the largest
// classes of a run do not leave threads idle, few enough that each group's
// pass over every pair's group number stays cheap.
constexpr unsigned kGroupBits = 6;
constexpr std::size_t kGroups = std::size_t{1} << kGroupBits;
constexpr std::uint32_t kNotDisplaced = std::numeric_limits<std::uint32_t>::max();

std::size_t chunks_of(std::size_t n) { return (n + kChunk - 1) / kChunk; }

// Runs f(c) for every chunk c of n items, on the pool.
template <class F>
void for_each_chunk(std::size_t n, F&& f) {
  parallel_for(chunks_of(n), [&](std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) f(c, c * kChunk, std::min(n, (c + 1) * kChunk));
  });
}

// The group of a class, by its representative.
std::uint8_t group_of(std::uint32_t representative) {
  return static_cast<std::uint8_t>((representative * 0x9E3779B1u) >> (32 - kGroupBits));
}

// Turns per-chunk counts into the offsets where each chunk's items start;
// the total.
std::size_t to_offsets(std::vector<std::size_t>& counts) {
  std::size_t total = 0;
  for (std::size_t& c : counts) total += std::exchange(c, total);
  return total;
}

}  // namespace displaced_merge_detail

bool DisplacedTable::unite_by_class(std::vector<DisplacedBatch>& batches, std::uint32_t largest) {
  using namespace displaced_merge_detail;
  if (largest == kNotDisplaced) return false;
  std::vector<std::size_t> starts;
  std::size_t total = 0;
  for (const DisplacedBatch& batch : batches) {
    // A row of another width faults in the serial merge, at its turn.
    if (batch.rows->arity() != arity()) return false;
    starts.push_back(total);
    total += batch.rows->size();
  }
  // Visits the staged rows [begin, end) in staging order.
  auto for_rows = [&](std::size_t begin, std::size_t end, auto&& visit) {
    std::size_t b = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin()) - 1;
    for (std::size_t i = begin; i < end; ++b) {
      const RowBuffer& rows = *batches[b].rows;
      const std::size_t stop = std::min(end - starts[b], rows.size());
      for (std::size_t r = i - starts[b]; r < stop; ++r) visit(rows.get_row(RowId::from_usize(r)));
      i = starts[b] + stop;
    }
  };

  // The pairs still apart (resolve_to_roots made both ids roots) per chunk,
  // and whether their timestamps rise: the serial merge faults on a union
  // whose timestamp is below the last row's, and it is left to do so.
  const std::size_t chunks = chunks_of(total);
  std::vector<std::size_t> apart(chunks, 0);
  struct Stamps {
    Value first, last;
    bool rising = true;
  };
  std::vector<Stamps> stamps(chunks);
  for_each_chunk(total, [&](std::size_t c, std::size_t begin, std::size_t end) {
    Stamps s;
    std::size_t n = 0;
    for_rows(begin, end, [&](std::span<const Value> row) {
      if (row[0] == row[1]) return;
      if (n == 0) s.first = row[2];
      if (n != 0 && row[2] < s.last) s.rising = false;
      s.last = row[2];
      ++n;
    });
    apart[c] = n;
    stamps[c] = s;
  });
  std::optional<Value> last;
  if (!displaced_.empty()) last = displaced_.back().second;
  for (std::size_t c = 0; c < chunks; ++c) {
    if (apart[c] == 0) continue;
    if (!stamps[c].rising || (last && stamps[c].first < *last)) return false;
    last = stamps[c].last;
  }
  const std::size_t pairs = to_offsets(apart);

  // The pairs in one place, and the classes they make.
  auto a = std::make_unique_for_overwrite<std::uint32_t[]>(pairs);
  auto b = std::make_unique_for_overwrite<std::uint32_t[]>(pairs);
  auto ts = std::make_unique_for_overwrite<Value[]>(pairs);
  auto reason = std::make_unique_for_overwrite<Value[]>(with_reasons_ ? pairs : 0);
  ConcurrentUnionFind classes(std::size_t{largest} + 1);
  for_each_chunk(total, [&](std::size_t c, std::size_t begin, std::size_t end) {
    std::size_t k = apart[c];
    for_rows(begin, end, [&](std::span<const Value> row) {
      if (row[0] == row[1]) return;
      a[k] = row[0].raw();
      b[k] = row[1].raw();
      ts[k] = row[2];
      if (with_reasons_) reason[k] = row[3];
      classes.reset(a[k]);
      classes.reset(b[k]);
      ++k;
    });
  });
  for_each_chunk(pairs, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) classes.unite(a[k], b[k]);
  });
  auto group = std::make_unique_for_overwrite<std::uint8_t[]>(pairs);
  for_each_chunk(pairs, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) group[k] = group_of(classes.find(a[k]));
  });

  // Each group's unions in staging order, then the paths of the ids they
  // displaced shortened in that order, as the serial merge does for all.
  auto displaced = std::make_unique_for_overwrite<std::uint32_t[]>(pairs);
  parallel_for(
      kGroups,
      [&](std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g) {
          for (std::size_t k = 0; k < pairs; ++k) {
            if (group[k] != g) continue;
            // The serial merge's steps, path halving included.
            displaced[k] = kNotDisplaced;
            if (uf_.find_mut(a[k]) == uf_.find_mut(b[k])) continue;
            displaced[k] = uf_.union_(a[k], b[k]).second;
          }
          for (std::size_t k = 0; k < pairs; ++k) {
            if (group[k] == g && displaced[k] != kNotDisplaced) uf_.compress(displaced[k]);
          }
        }
      },
      1);

  // The rows, in staging order.
  std::vector<std::size_t> made(chunks_of(pairs), 0);
  for_each_chunk(pairs, [&](std::size_t c, std::size_t begin, std::size_t end) {
    made[c] = static_cast<std::size_t>(
        std::count_if(&displaced[begin], &displaced[end], [](std::uint32_t d) { return d != kNotDisplaced; }));
  });
  const std::size_t rows = to_offsets(made);
  if (rows == 0) return true;
  const std::size_t before = displaced_.size();
  // One more than the row, as the index stores it, must fit.
  (void)RowId::from_usize(before + rows - 1).next();
  displaced_.resize(before + rows);
  if (with_reasons_) reasons_.resize(before + rows);
  for_each_chunk(pairs, [&](std::size_t c, std::size_t begin, std::size_t end) {
    std::size_t r = before + made[c];
    for (std::size_t k = begin; k < end; ++k) {
      if (displaced[k] == kNotDisplaced) continue;
      displaced_[r] = {Value(displaced[k]), ts[k]};
      if (with_reasons_) reasons_[r] = reason[k];
      row_of_[displaced[k]] = static_cast<std::uint32_t>(r + 1);
      ++r;
    }
  });
  changed_ = true;
  return true;
}

}  // namespace sarvik
