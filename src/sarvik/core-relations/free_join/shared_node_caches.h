// The column caches of a rule-set run's large starting nodes, shared by
// every rule whose atom starts from the same rows of the same table. The
// rules of an algebra's rewrite step meet the same new rows of one table
// in many atoms, and each had indexed them anew: an index over a node's
// rows depends on the table and the rows alone, so the first built serves
// every rule, on any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "sarvik/core-relations/free_join/binding_info.h"
#include "sarvik/core-relations/offsets.h"
#include "sarvik/core-relations/ids.h"

namespace sarvik {

class SharedNodeCaches {
 public:
  // Nodes of fewer rows keep caches of their own: their indexes cost less
  // than finding a shared one.
  static constexpr std::size_t kSharedRows = 2048;

  // A fresh cache for a node of `rows` of `table` (of `columns` columns),
  // counting its own reads, over the indexes shared by every node of the
  // same rows; null for a node below kSharedRows rows. Safe from any thread.
  std::shared_ptr<ColumnCache> cache_for(TableId table, const Subset& rows, std::size_t columns);

 private:
  struct Entry {
    TableId table;
    Subset rows;
    // Held by the nodes' own caches only.
    std::weak_ptr<ColumnCache> shared;
  };

  std::mutex mutex_;
  // A run starts few large nodes: a list beats a map.
  std::vector<Entry> entries_;
};

}  // namespace sarvik
