// The shared column caches of a rule-set run's large starting nodes.
#include "sarvik/core-relations/free_join/shared_node_caches.h"

#include <algorithm>
#include <span>
#include <vector>

namespace sarvik {

namespace {

// Sizes and ends first: nodes of one table that differ nearly always
// differ there, and only a likely match is compared row by row.
bool same_rows(const Subset& a, const Subset& b) {
  if (a.size() != b.size() || a.is_dense() != b.is_dense()) return false;
  if (a.is_dense()) return a.range() == b.range();
  const std::span<const RowId> x = a.sorted().view();
  const std::span<const RowId> y = b.sorted().view();
  if (x.data() == y.data()) return true;
  if (x.front() != y.front() || x.back() != y.back()) return false;
  return std::equal(x.begin(), x.end(), y.begin());
}

}  // namespace

std::shared_ptr<ColumnCache> SharedNodeCaches::cache_for(TableId table, const Subset& rows, std::size_t columns) {
  if (rows.size() < kSharedRows) return nullptr;
  std::shared_ptr<ColumnCache> shared;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Nodes no rule holds any more go, with their indexes: a run that
    // walks many large nodes one after another keeps no more of them
    // than it would alone.
    std::erase_if(entries_, [](const Entry& e) { return e.shared.expired(); });
    for (const Entry& e : entries_) {
      if (e.table == table && same_rows(e.rows, rows)) {
        shared = e.shared.lock();
        break;
      }
    }
    if (shared == nullptr) {
      shared = std::make_shared<ColumnCache>(columns);
      entries_.push_back(Entry{table, rows, shared});
    }
  }
  return std::make_shared<ColumnCache>(std::move(shared));
}

}  // namespace sarvik
